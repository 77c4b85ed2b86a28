#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/SceneObject.h"

#include <vector>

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

void VerticalLayoutGroup::Arrange(const UIRect& parentFrame) {
    RectTransform* own = Owner().GetComponent<RectTransform>();
    if (!own) return;
    std::vector<RectTransform*> rows;
    for (SceneObject* child : Owner().Children())
        if (child->ActiveInHierarchy())
            if (auto* rt = child->GetComponent<RectTransform>()) rows.push_back(rt);

    // Rows hang from the group's top edge, so their height is their own and never the group's.
    const float sidePadding = paddingLeft + paddingRight;
    for (RectTransform* row : rows) {
        if (controlChildWidth) {
            row->SetAnchors(vec2(0.0f, 1.0f), vec2(1.0f, 1.0f));
            row->sizeDelta.x = -sidePadding;
        } else {
            row->SetAnchors(vec2(0.0f, 1.0f), vec2(0.0f, 1.0f));
        }
    }
    if (fitHeight) {
        float height = paddingTop + paddingBottom;
        for (std::size_t i = 0; i < rows.size(); ++i)
            height += rows[i]->sizeDelta.y + (i > 0 ? spacing : 0.0f);
        own->sizeDelta.y = height - parentFrame.Size().y * (own->anchorMax.y - own->anchorMin.y);
    }
    float top = paddingTop;
    for (RectTransform* row : rows) {
        const float h = row->sizeDelta.y;
        const float x = controlChildWidth ? paddingLeft - row->pivot.x * sidePadding
                                          : paddingLeft + row->pivot.x * row->sizeDelta.x;
        row->anchoredPosition = vec2(x, -top - (1.0f - row->pivot.y) * h);
        // The group decides the place: whatever moved the row through its transform is overridden.
        row->layoutState = {true, vec2(row->Owner().LocalPosition())};
        top += h + spacing;
    }
}

} // namespace engine
