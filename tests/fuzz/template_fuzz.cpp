// A template file, loaded through the asset cache as a scene's "template" key loads it.
#include "DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzDataFile("templates/fuzz.json", data, size,
                       [](engine::World& world, const std::string& file, std::vector<engine::LoadError>& errors) {
                           return world.Assets().LoadTemplate(file, errors) != nullptr;
                       });
    return 0;
}
