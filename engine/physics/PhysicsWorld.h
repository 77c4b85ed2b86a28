#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/CellGrid.h"
#include "engine/physics/Shape.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class World;
class SceneObject;
class Component;
class Collider;
class CharacterMover;

// The colliders of one world, their broadphase and their trigger contacts. World::Step calls
// Step() once per fixed physics step, after every component's OnPhysicsStep: it re-reads the
// shapes of the moving bodies' colliders, finds the (trigger, solid) pairs that overlap where at
// least one side is a moving body, and reports exits, then enters, then stays. Static colliders
// are read when they join and are trusted to stay put (see NoteMoved).
// docs/engine/physics.md holds the rules (orders, what a callback may do, when exits arrive).
class PhysicsWorld {
public:
    static constexpr float kDefaultCellSize = 4.0f;
    // Static colliders re-read per step in the background, so that one moved against the rules
    // is still noticed, if late.
    static constexpr int kStaticSweepPerStep = 32;
    // Below this many colliders to walk, a pass asks for no memory ahead of use.
    static constexpr std::size_t kFetchAheadFrom = 64;
    // How far beyond its bounds a moving collider gathers the static colliders it may meet in
    // the next steps, as a share of the cell size (see Near).
    static constexpr float kNearMargin = 0.25f;

    explicit PhysicsWorld(World& world);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld();

    void Step(float fixedDeltaTime);

    // --- queries (raw pointers are for the call only; keep Ref<Collider> beyond it)
    // Every active, enabled solid collider that belongs to no moving body, in the order they
    // joined: the level geometry the navigation grid is built around.
    void ForEachStaticSolid(const std::function<void(Collider&)>& fn);
    // The active, enabled colliders that touch the sphere where they are now, in the order they
    // joined the world. Reads every collider: meant for set-up and the odd game query.
    std::vector<Collider*> OverlapSphere(const vec3& point, float radius, bool includeTriggers = true);
    // Whether the trigger and the other collider are in contact (enter reported, no exit yet).
    bool InContact(const Collider& trigger, const Collider& other) const;

    // A static collider's object was moved (or its size changed): its shape is re-read now
    // rather than when the background sweep comes to it. Colliders of moving bodies need no word.
    void NoteMoved(Collider& c);

    std::size_t ColliderCount() const { return liveCount_; }
    std::size_t ContactCount() const { return contacts_.size(); }
    // Edge of the broadphase's square cells on the floor plane, in metres: about the size of a
    // station works best. A collider covering more than 64 cells is tested against every query.
    float CellSize() const { return cellSize_; }
    void SetCellSize(float metres);

private:
    friend class Collider;
    friend class CharacterMover;

    // The static colliders filed near a moving one when it last looked in its static grid: every
    // entry that meets a box `kNearMargin` wider than its bounds (on the floor plane), copied
    // out of the grid into `lastNear_` at [from, to). While the body's bounds stay inside that box
    // and the grid is not built again, the entries it would find are among these, so it reads
    // its own short run, laid out in the order the bodies look, instead of the grid's cells.
    struct Near {
        vec2 min{0.0f};
        vec2 max{-1.0f};
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        std::uint32_t lookedAt = 0;     // the step that copied them (0: never)
        std::uint32_t staticBuilds = 0; // the static grids' build they came from
        bool trigger = false;           // from the static solids' grid, else the triggers'
    };
    // A collider's place in the world, by slot. What a step reads of every moving collider lies
    // in arrays of its own, by the same slot (`bounds_`, `shapes_`, `inputs_`), each a fraction
    // of a cache line or one whole line, so that a step reads a few lines per collider in the
    // physics world's memory rather than chasing the components it came from.
    struct Proxy {
        Collider* collider = nullptr; // null: a free slot
        SceneObject* body = nullptr;  // the moving body's object, null for static geometry
        std::uint32_t id = 0;         // unique per registration, orders pairs and events
        int listIndex = -1;           // place in moving_ or statics_
        // The pairs it found when it last looked, in `lastLooked_`, and the step that was
        // (0: never): a body that has not changed, among grids that have not been built again,
        // finds the same pairs.
        std::uint32_t lookedAt = 0;
        std::uint32_t pairsFrom = 0;
        std::uint32_t pairsTo = 0;
        bool pending = true; // registered, not yet classified and filed
        // The shape or the trigger flag changed since the last step looked for its pairs.
        bool changed = true;
        bool moving = false;
        bool mover = false; // a CharacterMover: always solid
        bool trigger = false;
        // The only collider on its object, so its own to take the object's physics move mark
        // (SceneObject::TakeMoved): an object holding several colliders keeps one mark, which
        // the first to take it would clear for the others, so theirs are read every time.
        bool ownsMark = false;
    };
    // The box that holds a collider's shape as last read (empty when its transform is broken).
    struct Bounds {
        vec3 min{0.0f};
        vec3 max{0.0f};
    };
    // What a collider's shape was last read from besides its object's world matrix: its centre
    // and its other inputs (ShapeInputs). A collider whose object's move mark is not set and whose
    // inputs are bit for bit those of its last reading has the same shape, so neither its matrix
    // nor its shape is read again: most colliders of moving bodies stand still most of the time
    // (parked cars, idle workers), and a static one costs the sweep only this comparison.
    struct Inputs {
        vec4 extent{0.0f};
        vec3 center{0.0f};
        // 0: read the shape whatever the inputs; 1: the inputs are those of the last reading.
        std::uint32_t state = 0;
    };
    // Bit 0: the trigger's object has been told of the contact; bit 1: the other object.
    enum SideBits : std::uint8_t { kTriggerSide = 1, kOtherSide = 2 };
    struct Contact {
        std::uint64_t key = 0; // trigger id << 32 | other id
        int trigger = -1;      // proxy slots
        int other = -1;
        // At hand for the reports, valid while the contact is listed (a collider leaving the
        // world ends its contacts first); the objects are looked up at the first report.
        Collider* triggerCollider = nullptr;
        Collider* otherCollider = nullptr;
        SceneObject* triggerObject = nullptr;
        SceneObject* otherObject = nullptr;
        bool triggerListens = false; // the colliders' own types have trigger hooks
        bool otherListens = false;
        std::uint8_t told = 0;
    };
    enum class EventKind { Enter, Stay, Exit };
    // A report waiting its turn (stays wait as plain keys). Enters find their contact by key. Exits (their
    // contact has left the table) carry the sides told of it and the colliders: plain pointers
    // while both are in the world, handles once either leaves it (Remove converts the waiting
    // exits of a collider that leaves), so that a destroyed collider is never reached.
    struct Event {
        EventKind kind = EventKind::Stay;
        std::uint64_t key = 0;
        std::uint8_t told = 0;
        bool held = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        Ref<Collider> heldTrigger;
        Ref<Collider> heldOther;
        // An enter's contact was at this place of the table when the list was made: only a hint
        // for fetching ahead, trusted once its key is checked.
        std::uint32_t place = 0;

        static Event Report(EventKind kind, std::uint64_t key, std::uint32_t place = 0);
        static Event Exit(std::uint64_t key, std::uint8_t told, Collider* trigger, Collider* other);
        Collider* Trigger() const;
        Collider* Other() const;
        void Hold();
    };
    // The report lists being worked through, innermost last, with the place each has reached.
    struct Dispatching {
        std::vector<Event>* events;
        const std::size_t* at;
    };
    struct Pair {
        std::uint64_t key;
        int trigger;
        int other;
    };

    void Add(Collider& c);
    void Remove(Collider& c);

    // Classifies and lists colliders that joined since the last call.
    void FilePending();
    void Unlist(int index);
    // Brings one collider's shape up to date, reading it only if its object may have moved or
    // its inputs changed (always when `force`); a static one that changed marks the static grids
    // for a rebuild.
    void Refresh(int index, bool force = false);
    void SweepStatics();
    void BuildStaticGrids();
    void BuildMovingTriggerGrid();
    void OrderMovingByPlace();
    // Calls fn(entry) once per collider filed in `grid` whose bounds meet [min, max] on the
    // floor plane (heights are the caller's to compare).
    // `shapes` are the grid's copies of its shapes (see gridShapes), fetched ahead for the caller.
    // `ordered`: in the order of their slots, else in any order.
    template <class Fn>
    void ForEachCandidate(const CellGrid& grid, const std::vector<PackedShape>& shapes, const vec3& min,
                          const vec3& max, bool ordered, Fn&& fn);
    // Whether `near` holds the entries of the last step's look in the static grids as they are.
    bool NearHeld(const Near& near) const;
    // Calls fn(entry) for each static collider filed in `grid` whose bounds meet the body's on
    // the floor plane, through the body's Near when it still holds them.
    template <class Fn>
    void LookNear(int self, const Bounds& b, const CellGrid& grid, const std::vector<PackedShape>& shapes, Fn&& fn);
    // Copies the shapes of the colliders filed in `grid` into `out`, in the grid's order.
    void CopyShapes(const CellGrid& grid, std::vector<PackedShape>& out) const;

    void FindPairs();
    void SortPairs();
    void UpdateContacts();
    void Dispatch(std::vector<Event>& events);
    // An enter or a stay, to each side in turn; `hint` is where the last contact was found.
    void ReportContact(EventKind kind, std::uint64_t key, std::size_t& hint);
    // Asks for the memory of the contacts a few places after `hint`.
    void WarmAhead(std::size_t hint);
    // The same for the reports a few places after `at` in a report list: exits and enters are
    // spread over the table, and their objects over the heap.
    void WarmEvents(const std::vector<Event>& events, std::size_t at);
    // Reports to the object's active, enabled listeners; `silent` is a component known not to
    // listen (the side's own collider), passed over unread.
    void Tell(SceneObject& object, EventKind kind, Collider& other, const Component* silent = nullptr);
    const Contact* FindContact(std::uint64_t key) const;
    Contact* FindContact(std::uint64_t key);
    // The same for reports made in key order: tries where the last one was found first.
    Contact* FindContactFrom(std::size_t& hint, std::uint64_t key);

    // The character mover's slide: how far the capsule moves for `displacement`, held on the
    // floor and pushed out of static solids.
    vec3 Slide(const Shape& capsule, const vec3& displacement);

    [[maybe_unused]] World& world_;
    float cellSize_ = kDefaultCellSize;
    std::vector<Proxy> proxies_;
    std::vector<Bounds> bounds_;      // by slot
    std::vector<PackedShape> shapes_; // by slot: each collider's shape at its world pose
    std::vector<Inputs> inputs_;      // by slot
    std::vector<Near> near_;          // by slot
    std::vector<CellGrid::Entry> nearNow_; // this step's runs of Near, by the bodies that looked
    std::vector<CellGrid::Entry> lastNear_; // the last step's
    std::vector<int> moving_;   // slots of listed colliders of moving bodies
    std::vector<int> statics_;  // slots of listed static colliders
    std::size_t sweep_ = 0;
    std::vector<int> freeSlots_;
    std::vector<int> pending_;
    std::size_t liveCount_ = 0;
    std::uint32_t nextId_ = 1;

    // Static triggers and static solids each in a grid built again whenever one of them joins,
    // leaves or moves; moving triggers in one built every step. Moving solids are never filed:
    // they find the triggers, and moving triggers find the static solids.
    CellGrid staticTriggers_;
    CellGrid staticSolids_;
    CellGrid movingTriggers_;
    bool staticsDirty_ = false;
    // The moving triggers' grid is built again only when one of them joined, left, changed its
    // shape, or a moving collider became or stopped being a trigger: a floor of parked cars
    // and idle stations keeps its grid.
    bool movingTriggersDirty_ = true;
    // Counts of the grids' builds, and the counts the last step's looking saw.
    std::uint32_t staticBuilds_ = 0;
    std::uint32_t movingBuilds_ = 0;
    std::uint32_t staticBuildsSeen_ = 0;
    std::uint32_t movingBuildsSeen_ = 0;
    std::uint32_t lookCount_ = 0; // steps that looked for pairs
    // Each grid's shapes again, at the places of its entries (CellGrid::Entry::at): bodies look
    // in the grids in the order of their cells, so the shapes they test lie nearly in sequence,
    // where by slot the neighbours of one cell lie a row of the factory apart. A static shape
    // that changes at all marks the grids for a rebuild, which copies them again.
    std::vector<PackedShape> staticTriggerShapes_;
    std::vector<PackedShape> staticSolidShapes_;
    std::vector<PackedShape> movingTriggerShapes_;
    // The moving triggers' bodies at the places of their grid, for telling the looking body's
    // own triggers apart without reading their proxies.
    std::vector<const SceneObject*> movingTriggerBodies_;

    std::vector<Pair> pairs_;
    std::vector<Pair> looked_;     // this step's pairs, grouped by the body that found them
    std::vector<Pair> lastLooked_; // the last step's
    std::vector<Pair> sortBuffer_;
    std::vector<Contact> contacts_; // sorted by key
    std::vector<Contact> nextContacts_;
    std::vector<Event> events_; // this step's exits, then enters
    std::vector<std::uint64_t> enters_;
    std::vector<std::uint32_t> enterPlaces_; // each enter's place in the new table
    std::vector<std::uint64_t> stays_; // this step's stays, by key
    std::vector<int> scratch_;
    std::vector<const CellGrid::Entry*> candidates_;
    std::vector<std::pair<std::uint64_t, int>> order_;
    // Listeners of the trigger reports being made, as a stack: a report made from inside
    // another one pushes above it and pops back to where it began.
    std::vector<Ref<Component>> listeners_;
    std::vector<Dispatching> dispatching_;
};

} // namespace engine
