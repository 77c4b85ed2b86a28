// A scene file, checked as the game checks every scene before its first frame: built with the
// templates and assets it names, then removed.
#include "DataFile.h"
#include "engine/data/SceneFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzDataFile("scenes/fuzz.json", data, size,
                       [](engine::World& world, const std::string& file, std::vector<engine::LoadError>& errors) {
                           return engine::CheckScene(world, file, errors);
                       });
    return 0;
}
