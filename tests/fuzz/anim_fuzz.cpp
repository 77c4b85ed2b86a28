// An animation graph file, loaded through the asset cache as an animator's controller is.
#include "DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzDataFile("anim/fuzz.json", data, size,
                       [](engine::World& world, const std::string& file, std::vector<engine::LoadError>& errors) {
                           return world.Assets().LoadAsset(file, errors) != nullptr;
                       });
    return 0;
}
