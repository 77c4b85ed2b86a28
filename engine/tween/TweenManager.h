#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/PlainTweens.h"
#include "engine/tween/TweenSequence.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class World;
class SceneObject;

// The world's tweens. Each call below starts one tween and returns its handle; the tween reads
// its start value when it starts (after its delay) and runs in step 6 of every frame from the
// next tween pass on. A target that is missing, dead or part of a template gives an inactive
// handle and no tween.
//
// The manager is an engine Object only so that handles can tell when their world has gone.
class TweenManager : public Object {
public:
    // Summed frame times are compared within this margin, as the scheduler does.
    static constexpr double kTimeEpsilon = 1e-6;

    explicit TweenManager(World& world);
    ~TweenManager() override;

    // --- transform tweens
    Tween Position(Ref<SceneObject> target, const vec3& end, float duration);
    Tween LocalPosition(Ref<SceneObject> target, const vec3& end, float duration);
    // Eases the position to `end` while `numJumps` arcs, each `power` high, lift it along +Y.
    Tween Jump(Ref<SceneObject> target, const vec3& end, float power, int numJumps, float duration);
    Tween LocalJump(Ref<SceneObject> target, const vec3& end, float power, int numJumps, float duration);
    Tween Rotation(Ref<SceneObject> target, const vec3& eulerDegrees, float duration,
                   RotateMode mode = RotateMode::Shortest);
    Tween LocalRotation(Ref<SceneObject> target, const vec3& eulerDegrees, float duration,
                        RotateMode mode = RotateMode::Shortest);
    Tween LocalScale(Ref<SceneObject> target, const vec3& end, float duration);
    Tween LocalScale(Ref<SceneObject> target, float uniformEnd, float duration) {
        return LocalScale(std::move(target), vec3(uniformEnd), duration);
    }
    // Swings the local scale by up to `punch` and back, `vibrato` times, overshooting below the
    // start by `elasticity` (0..1) of each swing; it ends on the scale it started from.
    Tween PunchScale(Ref<SceneObject> target, const vec3& punch, float duration, int vibrato = 10,
                     float elasticity = 1.0f);

    // --- any value reached through a getter and a setter. The tween dies with `owner` (the
    // object whose value it is), so the setter is never called on something destroyed.
    Tween TweenFloat(Ref<Object> owner, std::function<float()> getter, std::function<void(float)> setter,
                     float end, float duration);
    Tween TweenVec3(Ref<Object> owner, std::function<vec3()> getter, std::function<void(const vec3&)> setter,
                    const vec3& end, float duration);
    Tween TweenColor(Ref<Object> owner, std::function<Color()> getter,
                     std::function<void(const Color&)> setter, const Color& end, float duration);

    // --- sequences. An owner, when given, ends the sequence silently when it is destroyed; the
    // sequence also ends silently when the target of any tween placed in it is destroyed.
    TweenSequence Sequence(Ref<Object> owner = nullptr);

    // Ends every tween and sequence whose target or owner is `target`, and for a scene object
    // also those owned by its components (their colours, fills, custom values); answers how many.
    int Kill(const Ref<Object>& target, bool complete = false);
    // Tweens and sequences running or waiting (tweens placed in a sequence not counted).
    int ActiveCount() const;

    // Step 6 of the frame.
    void Advance(float frameTime);

private:
    template <class Self> friend class TweenControls;
    friend class Tween;
    friend class TweenSequence;
    friend struct SequenceBuilder;

    // The kinds up to LocalScale take the pass's fast path.
    enum class Kind : std::uint8_t {
        Position,
        LocalPosition,
        LocalScale,
        Jump,
        LocalJump,
        Rotation,
        LocalRotation,
        PunchScale,
        Custom,
        Sequence
    };
    enum Flags : std::uint8_t {
        kStarted = 1, // start value read
        kDead = 2,    // ended; the slot goes at the next pass
        kOwned = 4,   // placed in a sequence, which drives it
        kFresh = 8,   // made during this frame before the tween pass: first runs next frame
        kRelative = 16,
        kFullTurn = 32,   // RotateMode::Full
        kShapedEase = 64, // the ease has its own amplitude or period
        kFast = 128,      // a started move or scale without calls, of an ease the fast way serves
    };
    static constexpr std::uint32_t kNoExtra = 0xffffffffu;

    // One tween, kept by value in a contiguous array in creation order (the order of writes).
    struct Slot {
        RefBase target;     // the object written, or the owner of a custom value; may be unset
        // Time into the current loop; negative while the delay runs. While the tween runs the
        // fast way its plain entry holds this and loopsDone (the slot's are stale) and hands
        // them back when it leaves (LeaveFastPath, or the pass).
        double elapsed = 0;
        vec4 from{0.0f};    // start value (a rotation as x, y, z, w)
        vec4 to{0.0f};      // end value (Euler degrees until a rotation starts)
        float duration = 0;
        float aux0 = 0; // jump power; punch vibrato
        float aux1 = 0; // jump count; punch elasticity
        float easeAmplitude = 0;
        float easePeriod = 0;
        std::uint32_t id = 0; // index into ids_
        std::uint32_t extra = kNoExtra;
        std::int32_t loops = 1;
        std::int32_t loopsDone = 0;
        Kind kind = Kind::Position;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        std::uint8_t flags = 0;
    };

    struct SequenceItem {
        std::uint32_t index = 0; // the tween's handle, or a call when `call` is set
        std::uint32_t generation = 0;
        double start = 0;
        double length = 0;
        std::function<void()> call;
        // The loop (loopsDone) in which the call was made or the tween reached its end. The
        // sequence's time runs one way within a loop, so each is crossed at most once per loop; a
        // call that completes or kills its own sequence replays the timeline from where the pass
        // began, and this keeps that replay from crossing the same call (or completion) again.
        std::int32_t crossedIn = -1;
    };
    struct SequenceData {
        std::vector<SequenceItem> items;
        double lastStart = 0; // start of the most recently appended tween, for Join
        double duration = 0;  // end of everything placed so far
        double prev = -1;     // sequence time reached last pass; -1 before the first
    };
    // What only some tweens have; kept apart so that the array stays small.
    struct Extra {
        std::function<void()> onUpdate;
        std::function<void()> onComplete;
        std::function<vec4()> get;
        std::function<void(const vec4&)> set;
        std::unique_ptr<SequenceData> sequence;
        std::uint32_t nextFree = kNoExtra;
    };
    struct IdEntry {
        std::uint32_t slot = 0;
        std::uint32_t generation = 1;
        bool live = false;
    };

    // --- creation
    std::uint32_t NewSlot(Kind kind, const Object* target, float duration);
    Tween MakeTransform(Kind kind, Ref<SceneObject>& target, const vec4& to, float duration);
    Tween MakeCustom(Ref<Object>& owner, std::function<vec4()> get, std::function<void(const vec4&)> set,
                     const vec4& to, float duration);
    Extra& ExtraOf(Slot& s);
    // Takes the tween off the fast way: at the next pass, or never onto it.
    void LeaveFastPath(Slot& s);
    bool Accepts(const Object* target) const;

    // --- handles
    Slot* Find(std::uint32_t index, std::uint32_t generation);
    const Slot* Find(std::uint32_t index, std::uint32_t generation) const;
    bool IsActive(std::uint32_t index, std::uint32_t generation) const;
    void KillSlot(std::uint32_t slotIndex, bool complete);
    void KillChildren(std::uint32_t sequenceSlot);
    void Release(Slot& s);

    // --- running
    void StartValue(std::uint32_t slotIndex, Object* target);
    void Write(Slot& s, Object* target, float fraction, float linear);
    // Writes the value at `time` into the tween (0..duration x loops); used inside sequences.
    void WriteAt(Slot& s, Object* target, double time);
    // Runs the tween at slotIndex by frameTime; false when it has ended (killed or completed).
    bool Run(std::uint32_t slotIndex, float frameTime);
    // The part of Run after the start value is read: loops, the write, the calls.
    bool Step(std::uint32_t slotIndex, Object* target);
    // Run for a tween that leaves the fast way, whose time its plain entry has already summed.
    bool RunFromLane(std::uint32_t slotIndex);
    void JoinLane(std::size_t slotIndex);
    bool RunSequence(std::uint32_t slotIndex, float frameTime);
    // Moves a sequence's children from time `from` to time `to` of one loop; false when the
    // sequence was ended by a call.
    bool SequenceGoto(std::uint32_t slotIndex, double from, double to);
    void SequenceRewind(std::uint32_t slotIndex);
    bool SequenceTargetsAlive(std::uint32_t slotIndex);
    double SequenceLength(std::uint32_t slotIndex);
    void CallUpdate(std::uint32_t slotIndex);
    void CallComplete(std::uint32_t slotIndex);

    World& world_;
    std::vector<Slot> slots_;
    PlainTweens plain_; // beside slots_, at the same indices
    std::vector<IdEntry> ids_;
    std::vector<std::uint32_t> freeIds_;
    std::deque<Extra> extras_; // a deque: a call may add tweens while its own function runs
    std::uint32_t freeExtra_ = kNoExtra;
    std::uint64_t lastAdvancedFrame_ = 0;
    std::uint64_t leaves_ = 0; // tweens taken off the fast way so far (see Advance)
};

} // namespace engine
