// The autopilot playing the factory executable from a fresh save, as `make play` starts it
// without a display: it sells a car within three simulated minutes, its runs repeat exactly, and
// the run's event lines keep their documented form.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

struct EventLine {
    double time = 0.0;
    std::string what;   // the first word
    std::string rest;   // the words after it
};

// The lines "[  123.45 s] word ..." of a run, with their time.
std::vector<EventLine> Lines(const std::string& out) {
    static const std::regex line(R"(^\[ *([0-9]+\.[0-9]{2}) s\] (\S+)(?: (.*))?$)");
    std::vector<EventLine> lines;
    std::istringstream in(out);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_match(text, m, line)) lines.push_back({std::stod(m[1]), m[2], m[3]});
    return lines;
}

const EventLine* First(const std::vector<EventLine>& lines, const std::string& what) {
    for (const EventLine& l : lines)
        if (l.what == what) return &l;
    return nullptr;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A save with money to spend (and, when `carBuilt`, the first car already built, which opens
// the upgrade stations), as a player who has played a while comes back to it.
std::string RichSave(testing_support::TempDir& dir, int money, bool carBuilt) {
    const std::string path = dir.File("rich.db");
    std::string message;
    auto store = engine::SqliteStore::Open(path, &message);
    EXPECT_TRUE(store) << message;
    if (store) {
        store->SetInt("Score", money);
        store->SetInt("baslangicpara", 1);
        if (carBuilt) store->SetInt("caruretildi", 1);
        store->Close();
    }
    return path;
}

TEST(Autoplay, AFreshSaveSellsItsFirstCarWithinThreeMinutes) {
    testing_support::TempDir dir;
    const auto r = testing_support::RunFactory("--headless --fresh --autoplay --seed 1 --seconds 180 --save " +
                                               dir.File("save.db"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<EventLine> lines = Lines(r.out);

    // The three machines are bought with the starting money, each line with its zone and price.
    std::vector<std::string> purchases;
    for (const EventLine& l : lines)
        if (l.what == "purchase") purchases.push_back(l.rest);
    EXPECT_EQ(purchases, (std::vector<std::string>{"BuyBodyPress 25", "BuyGlassCutter 25", "BuyTireMould 30"}))
        << r.out;

    const EventLine* built = First(lines, "car-built");
    const EventLine* sold = First(lines, "car-sold");
    ASSERT_TRUE(built) << r.out;
    ASSERT_TRUE(sold) << "no sale in three minutes:\n" << r.out;
    EXPECT_EQ(built->rest, "Rail1");
    EXPECT_LT(built->time, sold->time);
    EXPECT_LE(sold->time, 180.0);
    // A saloon's buyer pays 2 bills, each worth 5 once collected.
    EXPECT_EQ(sold->rest, "10");
    EXPECT_EQ(First(lines, "dead-end"), nullptr) << r.out;
}

TEST(Autoplay, TwoRunsOfOneSeedPlayAlike) {
    testing_support::TempDir dir;
    std::string outs[2];
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        const auto r = testing_support::RunFactory("--headless --fresh --autoplay --seed 3 --seconds 75 --save " +
                                                   dir.File("save" + n + ".db") + " --dump-world " +
                                                   dir.File("world" + n + ".json"));
        ASSERT_EQ(r.status, 0) << r.out;
        outs[i] = r.out;
        dumps[i] = ReadAll(dir.File("world" + n + ".json"));
    }
    // By then it has bought the machines and is carrying parts: a run that did nothing would
    // repeat trivially.
    EXPECT_NE(outs[0].find("purchase BuyTireMould 30"), std::string::npos) << outs[0];
    EXPECT_NE(dumps[0].find("PlayerStackController"), std::string::npos);
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_TRUE(dumps[0] == dumps[1]) << "the world dumps differ";
}

TEST(Autoplay, MoneyToSpendBuysEveryZoneCheapestFirstAndEachPurchaseIsALine) {
    testing_support::TempDir dir;
    // The whole chain costs 2965; paying and walking from zone to zone take about a hundred seconds.
    const auto r = testing_support::RunFactory("--headless --autoplay --seed 1 --seconds 120 --save " +
                                               RichSave(dir, 3500, false));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> hires;
    std::vector<int> prices;
    const EventLine* all = nullptr;
    const std::vector<EventLine> lines = Lines(r.out);
    for (const EventLine& l : lines) {
        if (l.what == "purchase" || l.what == "hire") {
            EXPECT_EQ(all, nullptr) << "a purchase after everything was unlocked: " << l.rest;
            const auto space = l.rest.rfind(' ');
            ASSERT_NE(space, std::string::npos) << l.rest;
            prices.push_back(std::stoi(l.rest.substr(space + 1)));
            if (l.what == "hire") hires.push_back(l.rest);
        }
        if (l.what == "all-unlocked") all = &l;
    }
    EXPECT_EQ(hires, (std::vector<std::string>{"BuyWorkerPress 35", "BuyWorkerBodyPress 55", "BuyWorkerGlassCutter 75",
                                               "BuyWorkerTireMould 100", "Sales/BuyCashier 200"}))
        << r.out;
    ASSERT_EQ(prices.size(), 12u) << r.out;
    EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end())) << r.out;
    ASSERT_TRUE(all) << r.out;
    EXPECT_EQ(all->rest, "12");
}

TEST(Autoplay, UpgradeStationsSellLevelByLevelAndEachLevelIsALine) {
    testing_support::TempDir dir;
    const auto r = testing_support::RunFactory("--headless --autoplay --seed 1 --seconds 85 --save " +
                                               RichSave(dir, 3000, true));
    ASSERT_EQ(r.status, 0) << r.out;
    static const std::regex upgrade(R"((\S+) (speed|capacity) ([0-9]+))");
    std::map<std::string, int> levels;
    int upgrades = 0;
    for (const EventLine& l : Lines(r.out)) {
        if (l.what != "upgrade") continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l.rest, m, upgrade)) << l.rest;
        // Level by level, from the first.
        int& level = levels[m[1].str() + " " + m[2].str()];
        EXPECT_EQ(std::stoi(m[3]), level + 1) << l.rest;
        level = std::stoi(m[3]);
        ++upgrades;
    }
    EXPECT_GT(upgrades, 0) << r.out;
}

}  // namespace
