#include "engine/store/StoreDigest.h"

#include <bit>
#include <string>

#include "engine/store/ProgressStore.h"

namespace engine {

namespace {

struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            const auto b = static_cast<unsigned char>(v >> (8 * i));
            Bytes(&b, 1);
        }
    }
    void Text(const std::string& s) {
        U64(s.size());
        Bytes(s.data(), s.size());
    }
};

}  // namespace

std::uint64_t StoreDigest(const ProgressStore& store) {
    Fnv h;
    const std::vector<std::string> keys = store.Keys();
    h.U64(keys.size());
    for (const auto& key : keys) {
        h.Text(key);
        const ProgressStore::Type type = store.TypeOf(key);
        h.U64(static_cast<std::uint64_t>(type));
        switch (type) {
        case ProgressStore::Type::None: break;
        case ProgressStore::Type::Int: h.U64(static_cast<std::uint32_t>(store.GetInt(key))); break;
        case ProgressStore::Type::Float: h.U64(std::bit_cast<std::uint32_t>(store.GetFloat(key))); break;
        case ProgressStore::Type::String: h.Text(store.GetString(key)); break;
        }
    }
    return h.h;
}

}  // namespace engine
