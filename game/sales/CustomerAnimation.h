#pragma once

// The parameters of a customer's animation controller, spelled once. The desk, the test-drive
// place, the bought car and the customer's own state behaviours move a customer along by setting
// them; the graph (data/anim/customer.json) turns them into states.
namespace CustomerAnimation {

inline constexpr const char* kGoingLine = "isGoingLine";   // bool: into the queue state, false out of it
inline constexpr const char* kEnterCar = "enterCar";       // trigger: the get-in state
inline constexpr const char* kGoTestPlace = "goTestPlace"; // trigger: back to the queue state
inline constexpr const char* kTestEnter = "testEnter";     // trigger: the test-walk state
inline constexpr const char* kTestWalk = "testWalk";       // bool: walking in the test-walk state
inline constexpr const char* kWalkToCar = "walkToCar";     // trigger: the follow states
inline constexpr const char* kWalking = "isWalking";       // bool: follow-walk, false follow-idle
inline constexpr const char* kSitInCar = "sitInCar";       // trigger: the seated state (legs folded)

} // namespace CustomerAnimation
