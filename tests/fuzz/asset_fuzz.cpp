// A JSON asset file (events, materials, spacings, routes), loaded through the asset cache.
#include "DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzDataFile("assets/fuzz.json", data, size,
                       [](engine::World& world, const std::string& file, std::vector<engine::LoadError>& errors) {
                           return world.Assets().LoadAsset(file, errors) != nullptr;
                       });
    return 0;
}
