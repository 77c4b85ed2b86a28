/*
 * Lets a test compare the order of the engine's hook calls with the order it expects. Recorders
 * given the same list also show how calls to different components interleave.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace testing_support {

// A component that writes every hook it receives into a shared journal as "<label>:<hook>".
class Recorder : public engine::Component {
public:
    // Not owned: it must outlive the component, since the destroy hook writes to it too. While it
    // is null, hooks are dropped silently.
    std::vector<std::string>* journal = nullptr;
    std::string label;

    void Note(const std::string& what) {
        if (journal) journal->push_back(label + ":" + what);
    }
    void OnCreate() override { Note("create"); }
    void OnActivate() override { Note("activate"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { Note("frame"); }
    void OnAfterFrame() override { Note("after"); }
    void OnPhysicsStep() override { Note("physics"); }
    void OnDeactivate() override { Note("deactivate"); }
    void OnDestroy() override { Note("destroy"); }
};

}  // namespace testing_support
