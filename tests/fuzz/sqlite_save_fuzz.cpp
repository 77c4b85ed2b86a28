// The desktop save: an SQLite file, read as the save dump reads it and opened as the game opens it.
#include "FuzzSupport.h"
#include "engine/store/SqliteStore.h"

#include <sqlite3.h>

namespace {

void CheckOneLine(const std::string& what, const std::string& line) {
    if (line.empty()) fuzz::Fail(what + ": empty");
    if (line.find('\n') != std::string::npos) fuzz::Fail(what + " of more than one line: " + line);
}

}  // namespace

// SQLite here is built without lookaside, so its every small allocation goes through the sanitizer's
// malloc, and with memory statistics on each also takes SQLite's global memory mutex. Nothing the
// store does reads those statistics; turning them off (before SQLite starts) changes no answer of it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("FUZZ_SQLITE_MEMSTATUS") == nullptr) sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchDir dir;
    namespace fs = std::filesystem;
    // The previous input's store, its log and whatever was moved aside go first.
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    const std::string path = dir.File("progress.db");
    dir.Write("progress.db", fuzz::Bytes(data, size));

    std::vector<std::pair<std::string, engine::store_detail::Value>> values;
    std::string why;
    const bool readable = engine::SqliteStore::ReadFile(path, values, &why);
    if (!readable) CheckOneLine("the reason a save is unreadable", why);

    std::string message;
    auto store = engine::SqliteStore::Open(path, &message);
    if (!store) {
        CheckOneLine("the reason no store could be opened", message);
        return 0;
    }
    if (!message.empty()) CheckOneLine("the message on opening a save", message);
    // A save the reader accepts is the player's progress: it is never moved aside.
    if (readable && message.find("moved it to") != std::string::npos)
        fuzz::Fail("a readable save was moved aside: " + message);
    if (readable && store->KeyCount() > values.size()) fuzz::Fail("the store holds keys the save does not");
    // The opened store must keep working.
    store->SetInt("fuzz.check", 1);
    store->Commit();
    if (store->GetInt("fuzz.check") != 1) fuzz::Fail("the opened store lost a value just written");
    store.reset();
    return 0;
}
