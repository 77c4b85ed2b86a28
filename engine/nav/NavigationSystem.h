#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/nav/NavGrid.h"

#include <cstdint>
#include <vector>

namespace engine {

class World;
class NavAgent;
class PathFollower;

// The world's navigation: the walkable grid of the loaded scene and the step that moves agents
// and path followers (step 8 of the frame). Without a NavFloor in the scene there is no grid:
// every point is walkable and paths are straight lines.
//
// The queries below are the whole surface agents rely on; a navigation mesh answering them
// could replace the grid.
class NavigationSystem {
public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // Step 8: rebuilds a grid marked dirty, places agents enabled since the last step, computes
    // the paths asked for, walks the agents, keeps them apart, then moves the path followers.
    void Update(float frameTime);
    // After every scene load: the grid of the new scene.
    void OnSceneLoaded();

    // Builds the grid now from the first active, enabled NavFloor and the enabled, solid colliders
    // of active objects that are not on a moving body. Colliders are looked up only here.
    void RebuildGrid();
    // Has the grid rebuilt at the next step 8.
    void MarkGridDirty() { gridDirty_ = true; }
    // Null when the scene has no floor.
    const NavGrid* Grid() const { return hasGrid_ ? &grid_ : nullptr; }

    // --- queries
    bool IsWalkable(const vec3& p) const;
    // The walkable point nearest to p, at p's height; p itself when nothing is walkable.
    vec3 NearestWalkable(const vec3& p) const;
    bool LineOfSight(const vec3& a, const vec3& b) const;
    // Corners from `from` to `to` (without `from`); see NavGrid::FindPath.
    NavPathStatus CalculatePath(const vec3& from, const vec3& to, std::vector<vec3>& corners);

    std::size_t AgentCount() const { return agents_.size(); }
    // Paths computed for agents so far (requests, and replans after a rebuild or a push).
    std::uint64_t PathsComputed() const { return pathsComputed_; }
    std::size_t FollowerCount() const { return followers_.size(); }

    // Registration by the components themselves, while they are active and enabled.
    void AddAgent(NavAgent& agent);
    void RemoveAgent(NavAgent& agent);
    void AddFollower(PathFollower& follower);
    void RemoveFollower(PathFollower& follower);

private:
    void UpdateAgents(float dt);
    void Separate(float dt);
    void UpdateFollowers(float dt);
    // The move from `from` towards `to` that stays on walkable cells: the whole move, else its
    // x or z part alone, else none.
    vec3 ConstrainMove(const vec3& from, const vec3& to) const;

    World& world_;
    NavGrid grid_;
    bool hasGrid_ = false;
    bool gridDirty_ = false;
    std::vector<Ref<NavAgent>> agents_;
    std::vector<Ref<PathFollower>> followers_;
    std::uint32_t nextAgentId_ = 1;
    std::uint64_t pathsComputed_ = 0;

    // Per-step scratch, kept to avoid allocating every frame.
    struct Body {
        NavAgent* agent;
        vec3 position;
        vec3 push;
        int cellX;
        int cellZ;
        vec2 heading;  // towards the next corner; zero without a path
        bool blocked;  // touching an agent ahead of it
        bool givesWay; // touching an agent ahead of it that has the right of way
    };
    static bool HasRightOfWay(const NavAgent& a, const NavAgent& b);
    // Notes, for two touching agents, whether `other` holds `self` up.
    static void Meet(Body& self, const Body& other, const vec3& fromOther, float distanceSq);
    // Leads an agent pushed out of sight of its next corner back onto its path.
    void Rejoin(NavAgent& agent, const vec3& position);
    // Whether another agent stands on the end of body i's path.
    bool DestinationTaken(std::size_t i) const;
    float hashCell_ = 1.0f;
    std::size_t hashMask_ = 0;
    std::vector<Body> bodies_;
    std::vector<int> bucketHead_;
    std::vector<int> bucketNext_;
    std::vector<vec3> rejoin_;
    struct Completion {
        Ref<PathFollower> follower;
        int laps;
    };
    std::vector<Completion> completedFollowers_;
};

} // namespace engine
