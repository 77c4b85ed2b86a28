/*
 * Fills a leaderboard with invented rows and places the player among them. The first frame finds
 * the scroll view and lays out a starting list; ChangeTheRankOfUser then hides the old rows and
 * builds new ones around an empty placeholder that holds the player's place. The player's own
 * figures are shown on the separate youButSliding row, where TextChangerForRank counts them to
 * their final values. Rows come from PoolSystem through NewRow, and missing widgets are skipped,
 * so a partly set up board still fills what it can.
 */
#include "game/extras/LeaderBoardManager.h"

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/core/PoolSystem.h"
#include "game/extras/NamesAndScores.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<const char*, 20> kNames = {
    "James", "Helen", "Stephanie", "Tyler",  "Noah", "Amber",    "Jeffrey",  "Robert",  "John",    "Joe",
    "Bob",   "Darvo", "David",     "Banana", "Mary", "Patricia", "Jennifer", "Barbara", "Anthony", "Sandra"};

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->SetText(text);
}

// Accepts null, so the result of NewRow or of a Ref can be passed straight in.
NamesAndScores* RowOf(engine::SceneObject* row) {
    return row ? row->GetComponent<NamesAndScores>() : nullptr;
}

std::string Rank(long number) {
    return "#" + std::to_string(number);
}

} // namespace

void LeaderBoardManager::Describe(engine::Fields<LeaderBoardManager>& f) {
    f.Field("onePersonScorePrefYou", &LeaderBoardManager::onePersonScorePrefYou)
        .Field("parent", &LeaderBoardManager::parent)
        .Field("totalListCount", &LeaderBoardManager::totalListCount)
        .Field("youButSliding", &LeaderBoardManager::youButSliding)
        .Field("countryImages", &LeaderBoardManager::countryImages)
        .Field("queueContents", &LeaderBoardManager::queueContents);
    f.State("you", &LeaderBoardManager::you).State("myScrollRect", &LeaderBoardManager::myScrollRect);
    f.Method("ChangeTheRankOfUser", &LeaderBoardManager::ChangeTheRankOfUser)
        .Method("ClearChildren", &LeaderBoardManager::ClearChildren);
}

// Makes the shown rank jump at each band's edge: position 10 shows 100 + 10 = 110 and position 11
// shows 200 + 11 = 211. The tests run from small to large and the first match wins, so their order
// matters.
int LeaderBoardManager::RankOffset(int r) {
    if (r <= 10) return 100;
    if (r <= 20) return 200;
    if (r <= 30) return 300;
    if (r <= 40) return 400;
    if (r <= 50) return 500;
    if (r <= 100) return 750;
    if (r <= 200) return 1000;
    if (r <= 250) return 1500;
    if (r <= 350) return 2000;
    if (r <= 400) return 2500;
    if (r <= 500) return 3000;
    return 4000;
}

// Each draw is independent, so the same name can appear on several rows.
std::string LeaderBoardManager::randomNameGenerator() {
    return kNames[static_cast<std::size_t>(GetWorld().random.Range(0, static_cast<int>(kNames.size())))];
}

void LeaderBoardManager::OnFirstFrame() {
    myScrollRect = Owner().GetComponentInChildren<engine::ScrollView>();
    InitializeAllTheCharaters();
}

engine::SceneObject* LeaderBoardManager::NewRow(int rankNumber) {
    PoolSystem* pool = PoolSystem::instance.Get();
    if (!pool) return nullptr;
    engine::SceneObject* row = pool->SpawnFromPool(kPoolTag, parent.Get());
    // A row without NamesAndScores is still returned, with no texts set.
    if (NamesAndScores* texts = RowOf(row)) {
        SetText(texts->rank, Rank(rankNumber));
        SetText(texts->name, randomNameGenerator());
    }
    return row;
}

void LeaderBoardManager::InitializeAllTheCharaters() {
    const int n = totalListCount;
    auto fill = [this](int rankNumber, int scoreNumber) {
        NamesAndScores* texts = RowOf(NewRow(rankNumber));
        if (!texts) return;
        SetText(texts->score, std::to_string(scoreNumber));
        engine::Image* flag = texts->countryImage.Get();
        // With no sprites there is nothing to draw an index from, so the flag keeps the image it
        // has.
        if (flag && !countryImages.empty())
            flag->SetSprite(countryImages[static_cast<std::size_t>(
                GetWorld().random.Range(0, static_cast<int>(countryImages.size())))]);
    };
    // This loop and the one below form one unbroken run. With totalListCount 20 it fills ranks
    // 4001 to 4019 with scores 101 to 119, and the second adds ranks 4020 to 4029 with scores 120
    // to 129.
    for (int r = 4001; r <= 3999 + n; ++r)
        fill(r, r - 3900);
    if (engine::ScrollView* scroll = myScrollRect.Get()) scroll->SetVerticalNormalizedPosition(0.0f);
    for (int i = n; i <= n + 9; ++i)
        fill(i + 4000, i + 100);
}

// Only hides the children and destroys none, as the list rows belong to the pool.
void LeaderBoardManager::ClearChildren() {
    engine::SceneObject* contents = queueContents.Get();
    if (!contents) return;
    for (engine::SceneObject* child : contents->Children())
        child->SetActive(false);
}

// Position and score always add up to totalListCount + 100 in the new list. With 50 in the list
// and position 3 the offset is 100: the rows above show 101 and 102 with scores 149 and 148, the
// player shows 103 with 147, and the rows below run from 104 with 146 to 149 with 51.
void LeaderBoardManager::ChangeTheRankOfUser(int userNewRank) {
    engine::World& world = GetWorld();
    if (userNewRank < 1) {
        world.log.Warning("Leaderboard position " + std::to_string(userNewRank) + " is below 1; showing 1");
        // Position 1 is the lowest that gives a valid sibling index, since the placeholder goes to
        // r - 1.
        userNewRank = 1;
    }
    const int r = userNewRank;
    const int n = totalListCount;
    ClearChildren();
    const int a = RankOffset(r);

    // Positions above the player, at sibling indexes 0 to r - 2; at position 1 the loop does not
    // run.
    for (int i = 1; i <= r - 1; ++i) {
        engine::SceneObject* row = NewRow(a + i);
        if (!row) continue;
        if (NamesAndScores* texts = RowOf(row)) SetText(texts->score, std::to_string(n - i + 100));
        row->SetSiblingIndex(i - 1);
    }

    engine::SceneObject* holder = parent.Get();
    if (const engine::SceneObject* prefab = onePersonScorePrefYou.Get(); prefab && holder) {
        // Takes up the player's slot in the list but stays blank, because youButSliding shows the
        // texts.
        engine::SceneObject& placeHolder = world.Instantiate(*prefab, holder);
        if (NamesAndScores* texts = RowOf(&placeHolder)) {
            SetText(texts->rank, "");
            SetText(texts->name, "");
            SetText(texts->score, "");
            if (engine::Image* flag = texts->countryImage.Get()) flag->SetEnabled(false);
        }
        placeHolder.SetSiblingIndex(r - 1);
        you = &placeHolder;
    }

    if (NamesAndScores* sliding = RowOf(youButSliding.Get())) {
        SetText(sliding->rank, Rank(a + r));
        SetText(sliding->name, "You");
        SetText(sliding->score, std::to_string(n - r + 100));
        // RowOf found a component, so youButSliding is not null here. Only the first two places
        // set an anchored position; at other places the row keeps the one it has.
        if (auto* rect = youButSliding->GetComponent<engine::RectTransform>()) {
            if (r == 2) rect->SetAnchoredPosition(engine::vec2(-10.0f, 100.0f));
            if (r == 1) rect->SetAnchoredPosition(engine::vec2(-10.0f, 200.0f));
        }
    }

    // Here u is the sibling index, one less than the position it stands for, hence the + 1 in the
    // rank and 99 in place of 100 in the score. At the end of the list the loop may not run at
    // all.
    for (int u = r; u <= n - 2; ++u) {
        engine::SceneObject* row = NewRow(a + u + 1);
        if (!row) continue;
        if (NamesAndScores* texts = RowOf(row)) SetText(texts->score, std::to_string(n + 99 - u));
        row->SetSiblingIndex(u);
    }

    engine::ScrollView* scroll = myScrollRect.Get();
    engine::SceneObject* placeHolder = you.Get();
    // Scrolls to the placeholder, which is why it has to be in the list by now.
    if (auto* row = placeHolder ? placeHolder->GetComponent<engine::RectTransform>() : nullptr; scroll && row)
        scroll->ScrollUntilVisible(*row, 0.5f);

    // A count-up still running from an earlier call would write its own targets over this one's.
    StopRoutine(countUp_);
    countUp_ = StartRoutine(TextChangerForRank(youButSliding, a + r, n + 100 - r));
}

// Counts the rank down from 10 above its value and the score up from 10 below. For rank 103 and
// score 147 it shows 113 and 137 at first, 108 and 142 after one second, and the final pair once
// two seconds have passed.
engine::Routine LeaderBoardManager::TextChangerForRank(engine::Ref<engine::SceneObject> youTxt, int newRank,
                                                       int newScore) {
    const engine::Ref<LeaderBoardManager> self(this);
    float elapsed = 0.0f;
    do {
        // Checked again after each wait, as the leaderboard may have been destroyed in between.
        LeaderBoardManager* me = self.Get();
        if (!me) co_return;
        elapsed += me->GetWorld().time.deltaTime;
        // The clamp makes the last pass write the exact final values, however long that frame was.
        const float t = std::clamp(elapsed / kCountUpSeconds, 0.0f, 1.0f);
        const float shownRank =
            static_cast<float>(newRank + 10) + (static_cast<float>(newRank - (newRank + 10))) * t;
        const float shownScore = static_cast<float>(newScore - 10) + 10.0f * t;
        if (NamesAndScores* texts = RowOf(youTxt.Get())) {
            SetText(texts->rank, Rank(std::lround(shownRank)));
            SetText(texts->score, std::to_string(std::lround(shownScore)));
        }
        co_await engine::NextFrame{};
    } while (elapsed < kCountUpSeconds);
}
