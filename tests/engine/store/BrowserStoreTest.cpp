// The browser's progress store: one write per commit that has news, a reload that finds it all, and a
// storage that is full, refuses or holds a broken text.

#include "engine/store/BrowserStore.h"

#include "support/FakeTextStorage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing_support::OpenOnPage;
using testing_support::Page;

TEST(BrowserStore, WritesOncePerCommitWithNewsAndAReloadFindsEveryValue) {
    auto page = std::make_shared<Page>();
    {
        // The inner scope ends this store before the reload, while the shared page lives on.
        // Whatever the second store finds must therefore have passed through the page's text and
        // not through memory.
        auto store = OpenOnPage(page);
        store->SetInt("Score", 90);
        store->SetFloat("speed", 1.25f);
        store->SetString("name", "Forge \"one\"");
        EXPECT_EQ(page->writes, 0) << "writes wait for the frame's commit";
        store->Commit();
        EXPECT_EQ(page->writes, 1);

        // A frame that writes what the keys already hold, or nothing, costs no write.
        store->SetInt("Score", 90);
        store->Commit();
        store->Commit();
        EXPECT_EQ(page->writes, 1);

        // Two sets of one key and a delete fall into the same commit. The reload below must find
        // only the last state: 92 for the score and no name.
        store->SetInt("Score", 91);
        store->SetInt("Score", 92);
        store->DeleteKey("name");
        store->Commit();
        EXPECT_EQ(page->writes, 2) << "many changes in one frame are one write";
        // JSON has no number for NaN or infinity, and a negative zero or the smallest positive
        // float is easily lost on the way through decimal text. Each of the four must survive the
        // round trip.
        store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store->SetFloat("-inf", -std::numeric_limits<float>::infinity());
        store->SetFloat("-0", -0.0f);
        store->SetFloat("tiny", 1.0e-45f);
        store->Commit();
    }
    std::string message;
    auto reloaded = OpenOnPage(page, &message);
    EXPECT_EQ(message, "");
    // Keys come back in byte order, whatever the order of writing: the minus sign sorts before
    // capitals, and capitals before small letters. The deleted name is absent.
    EXPECT_EQ(reloaded->Keys(), (std::vector<std::string>{"-0", "-inf", "Score", "nan", "speed", "tiny"}));
    EXPECT_EQ(reloaded->GetInt("Score"), 92);
    EXPECT_EQ(reloaded->GetFloat("speed"), 1.25f);
    EXPECT_FALSE(reloaded->HasKey("name"));
    // NaN equals nothing, itself included, so only isnan can check it. Likewise -0 equals 0, which
    // is why the sign bit is read below.
    EXPECT_TRUE(std::isnan(reloaded->GetFloat("nan")));
    EXPECT_EQ(reloaded->GetFloat("-inf"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::signbit(reloaded->GetFloat("-0")));
    EXPECT_EQ(reloaded->GetFloat("tiny"), 1.0e-45f) << "a float reads back bit for bit";
    EXPECT_EQ(reloaded->Writes(), 0) << "opening writes nothing";
}

TEST(BrowserStore, AFullStorageIsReportedAndNothingIsLostOnceItHasRoomAgain) {
    auto page = std::make_shared<Page>();
    auto store = OpenOnPage(page);
    std::vector<std::string> log;
    store->SetLog([&](const std::string& line) { log.push_back(line); });
    store->SetInt("Score", 90);
    store->Commit();
    ASSERT_EQ(store->Problem(), "");

    page->refuseWrites = "QuotaExceededError: the quota has been exceeded";
    store->SetInt("Score", 140);
    store->Commit();
    EXPECT_NE(store->Problem().find("QuotaExceededError"), std::string::npos) << store->Problem();
    // The refused value stays pending in the store, so a later commit can write it without the
    // game setting it again.
    EXPECT_TRUE(store->Pending());
    // Frames without news retry only once a second; the failure is logged once, not per frame.
    for (int i = 0; i < BrowserStore::kRetryCommits * 3; ++i)
        store->Commit();
    // Three times kRetryCommits commits include retries that fail again with the same refusal, yet
    // the log still holds just the line from the first failure.
    EXPECT_EQ(log.size(), 1u);

    page->refuseWrites.clear();
    for (int i = 0; i < BrowserStore::kRetryCommits && store->Pending(); ++i)
        store->Commit();
    EXPECT_FALSE(store->Pending()) << "a retry within a second of room coming back";
    EXPECT_EQ(store->Problem(), "");
    // A second store opened on the same page reads what was really written. Asking the first one
    // would only show the value it holds in memory.
    EXPECT_EQ(OpenOnPage(page)->GetInt("Score"), 140);

    // Flush (the tab is hidden) retries at once.
    page->refuseWrites = "QuotaExceededError";
    store->SetInt("Score", 150);
    store->Commit();
    // Room is back, but the failed commit has just started the wait between retries, so another
    // Commit might not write yet. Flush has to write without waiting for that.
    page->refuseWrites.clear();
    store->Flush();
    EXPECT_FALSE(store->Pending());
    EXPECT_EQ(OpenOnPage(page)->GetInt("Score"), 150);
}

// Each case puts one unusable text under the store's key and opens a store on it. Opening must
// give the reason on one line, start with no keys, and move the text unchanged to kUnreadableKey.
TEST(BrowserStore, ABrokenTextIsKeptAsideAndAFreshStoreTakesItsPlace) {
    const struct {
        const char* name;
        const char* text;
        // Part of the expected message, not all of it. For example, 4294967296 is 2 to the power
        // 32, too large for an int, so that case must name both the number and the type it was
        // meant to be.
        const char* reason;
    } cases[] = {
        {"NotJson", "{\"format\":1,", "not JSON"},
        {"OtherFormat", "{\"format\":7,\"keys\":{}}", "not a progress store of format 1"},
        {"EntryNotAPair", "{\"format\":1,\"keys\":{\"Score\":90}}", "key \"Score\" is not [type, value]"},
        {"IntTooLarge", "{\"format\":1,\"keys\":{\"Score\":[\"int\",4294967296]}}",
         "key \"Score\" holds 4294967296, not a value of type \"int\""},
        {"UnknownType", "{\"format\":1,\"keys\":{\"Score\":[\"money\",9]}}", "not a value of type \"money\""},
        // Names are quoted as JSON: a line break in one broke the message over two lines.
        {"KeyWithALineBreak", "{\"format\":1,\"keys\":{\"Sc\\nore\":90}}", "key \"Sc\\nore\" is not [type, value]"},
        {"TypeWithALineBreak", "{\"format\":1,\"keys\":{\"Score\":[\"in\\nt\",9]}}",
         "not a value of type \"in\\nt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = std::make_shared<Page>();
        page->items[std::string(BrowserStore::kKey)] = c.text;
        std::string message;
        auto store = OpenOnPage(page, &message);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find("factory.progress.unreadable"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
        EXPECT_TRUE(store->Keys().empty());
        EXPECT_EQ(page->items[std::string(BrowserStore::kUnreadableKey)], c.text);
        std::string again;
        // Nothing was set or committed since the first open. An empty message here shows that
        // opening alone had already replaced the text under kKey, so the complaint does not return
        // at each start.
        OpenOnPage(page, &again);
        EXPECT_EQ(again, "") << "the broken text was replaced at once";
    }
}

// The reason printed the wrong value whole, recursively: a value nested a hundred thousand
// levels deep overflowed the stack, at every start of the page.
TEST(BrowserStore, ADeeplyNestedValueIsRefusedWithoutPrintingIt) {
    // The closers match the openers, so the text is well-formed JSON: 100000 times "[", then 0,
    // then 100000 times "]". It is refused for its type, and not as broken syntax.
    const std::size_t depth = 100000;
    for (const char* open : {"[", "{\"a\":"}) {
        SCOPED_TRACE(open);
        std::string value;
        for (std::size_t i = 0; i < depth; ++i) value += open;
        value += "0";
        value += std::string(depth, open[0] == '[' ? ']' : '}');
        auto page = std::make_shared<Page>();
        page->items[std::string(BrowserStore::kKey)] = "{\"format\":1,\"keys\":{\"Score\":[\"int\"," + value + "]}}";
        std::string message;
        auto store = OpenOnPage(page, &message);
        // The message names just the kind of value, an array or an object, so its length and the
        // work of making it do not depend on the depth.
        EXPECT_NE(message.find(std::string("key \"Score\" holds ") + (open[0] == '[' ? "an array" : "an object") +
                               ", not a value of type \"int\""),
                  std::string::npos)
            << message.substr(0, 200);
        EXPECT_TRUE(store->Keys().empty());
    }
}

TEST(BrowserStore, AStorageThatCannotBeReadStartsEmptyAndSaysSo) {
    auto page = std::make_shared<Page>();
    page->items[std::string(BrowserStore::kKey)] = "{\"format\":1,\"keys\":{\"Score\":[\"int\",5]}}";
    // The page does hold a valid score of 5, but reading is refused. The store must then answer as
    // if the key were absent and keep the refusal as its problem.
    page->refuseReads = "SecurityError: access is denied";
    std::string message;
    auto store = OpenOnPage(page, &message);
    EXPECT_NE(message.find("SecurityError"), std::string::npos) << message;
    EXPECT_NE(store->Problem(), "");
    EXPECT_FALSE(store->HasKey("Score"));
    // With no change made by the game there is no news, so this commit must leave the unread score
    // alone. An empty store written here would wipe it.
    store->Commit();
    EXPECT_EQ(page->writes, 0) << "nothing the game did not change overwrites what could not be read";
}

} // namespace
} // namespace engine
