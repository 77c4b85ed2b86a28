#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/SceneObject.h"


namespace engine {

void VerticalLayoutGroup::Describe(Fields<VerticalLayoutGroup>& f) {
    f.Field("paddingLeft", &VerticalLayoutGroup::paddingLeft)
        .Field("paddingRight", &VerticalLayoutGroup::paddingRight);
    f.Field("paddingTop", &VerticalLayoutGroup::paddingTop)
        .Field("paddingBottom", &VerticalLayoutGroup::paddingBottom);
    f.Field("spacing", &VerticalLayoutGroup::spacing);
    f.Field("controlChildWidth", &VerticalLayoutGroup::controlChildWidth)
        .Field("fitHeight", &VerticalLayoutGroup::fitHeight);
}

namespace {

// The rows of a group: its active children that have a RectTransform, in order.
template <class F> void ForEachRow(const SceneObject& group, F&& f) {
    for (SceneObject* child : group.Children())
        if (child->ActiveInHierarchy())
            if (auto* rt = child->GetComponent<RectTransform>()) f(*rt);
}

} // namespace

void VerticalLayoutGroup::Arrange(const UIRect& parentFrame) {
    RectTransform* own = Owner().GetComponent<RectTransform>();
    if (!own) return;
    // The rows are walked in place, not gathered into a list: the layout runs every frame and an
    // idle frame allocates nothing.

    // Rows hang from the group's top edge, so their height is their own and never the group's.
    const float sidePadding = paddingLeft + paddingRight;
    float height = paddingTop + paddingBottom;
    bool first = true;
    ForEachRow(Owner(), [&](RectTransform& row) {
        if (controlChildWidth) {
            row.SetAnchors(vec2(0.0f, 1.0f), vec2(1.0f, 1.0f));
            row.sizeDelta.x = -sidePadding;
        } else {
            row.SetAnchors(vec2(0.0f, 1.0f), vec2(0.0f, 1.0f));
        }
        height += row.sizeDelta.y + (first ? 0.0f : spacing);
        first = false;
    });
    if (fitHeight) own->sizeDelta.y = height - parentFrame.Size().y * (own->anchorMax.y - own->anchorMin.y);
    float top = paddingTop;
    ForEachRow(Owner(), [&](RectTransform& row) {
        const float h = row.sizeDelta.y;
        const float x = controlChildWidth ? paddingLeft - row.pivot.x * sidePadding
                                          : paddingLeft + row.pivot.x * row.sizeDelta.x;
        row.anchoredPosition = vec2(x, -top - (1.0f - row.pivot.y) * h);
        // The group decides the place: whatever moved the row through its transform is overridden.
        row.layoutState = {true, vec2(row.Owner().LocalPosition())};
        top += h + spacing;
    });
}

} // namespace engine
