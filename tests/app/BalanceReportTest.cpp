/*
 * Checks the balance report from log text to finished output: reading a run's lines, the milestone
 * table, the list of dead ends and the SVG plot. The table and dead-end tests build their runs
 * through Read, so they depend on the log reader as well as on the code they name. Expected values
 * are worked out by hand from the times in the short logs, and most text checks print the whole
 * output when they fail.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "BalanceTable.h"
#include "RunLog.h"
#include "SvgPlot.h"

namespace {

// The seed and the run's length come from the caller, not from the text; the length matters where
// a quiet stretch lasts until the run ends.
RunLog Read(const std::string& lines, std::uint64_t seed, double seconds) {
    std::istringstream in(lines);
    return ReadRunLog(in, seed, seconds);
}

// The table's row of a milestone, "" when it has none.
std::string Row(const std::string& table, const std::string& name) {
    // The bars on both sides make the match a whole cell, so asking for "A" does not find the row
    // of "A #2".
    const std::size_t at = table.find("| " + name + " |");
    if (at == std::string::npos) return "";
    return table.substr(at, table.find('\n', at) - at);
}

}  // namespace

TEST(RunLog, ReadsMoneySalesAndPurchasesAndSkipsWhatIsNotAnEvent) {
    const RunLog log = Read("[   0.02 s] money: 0\n"
                            "[   2.03 s] money: 90\n"
                            "[   2.05 s] money: 90\n"
                            "hash 0123456789abcdef\n"
                            "[  20.00 s] purchase Zones/BuyBodyPress 25\n"
                            "[  40.00 s] car-sold 75\n"
                            "[  50.00 s] idle nothing affordable\n"
                            "[  90.25 s] car sold 15\n"
                            "[ 100.00 s] hire Zones/Worker 40\n"
                            "stopped after 7200 frames\n",
                            4, 120.0);
    EXPECT_EQ(log.seed, 4u);
    ASSERT_EQ(log.money.size(), 2u) << "an unchanged label is no change";
    EXPECT_EQ(log.money[1].value, 90);
    EXPECT_DOUBLE_EQ(log.money[1].time, 2.03);
    ASSERT_EQ(log.carsSold.size(), 2u);
    // The value is the running number of cars sold, not the price: the second sale brought 15 but
    // reads 2. Both spellings, "car-sold" and "car sold", count.
    EXPECT_EQ(log.carsSold[1].value, 2);
    EXPECT_DOUBLE_EQ(log.firstSale, 40.0);
    ASSERT_EQ(log.purchases.size(), 2u);
    EXPECT_EQ(log.purchases[0].what, "Zones/BuyBodyPress");
    // A hire is listed among the purchases and keeps its verb, while a plain purchase is listed by
    // its path alone.
    EXPECT_EQ(log.purchases[1].what, "hire Zones/Worker");
    // The idle line is not activity: the longest quiet stretch runs from 40 s to 90.25 s.
    const RunLog::Quiet q = log.LongestQuiet();
    EXPECT_DOUBLE_EQ(q.from, 40.0);
    EXPECT_DOUBLE_EQ(q.to, 90.25);
}

TEST(BalanceTable, MedianLeastAndMostOverTheRunsThatGotThere) {
    std::vector<RunLog> runs;
    runs.push_back(Read("[  60.00 s] car-sold 10\n[ 100.00 s] purchase A 5\n[ 130.00 s] purchase A 5\n", 1, 600));
    runs.push_back(Read("[  90.00 s] car-sold 10\n[ 200.00 s] purchase A 5\n", 2, 600));
    runs.push_back(Read("[ 120.00 s] car-sold 10\n[  20.00 s] purchase B 5\n", 3, 600));
    runs.push_back(Read("[ 150.00 s] car-sold 10\n", 4, 600));
    runs.push_back(Read("", 5, 600));
    const std::string table = BalanceTable(runs);
    // Four sales: the median of an even count is the mean of the middle two.
    EXPECT_EQ(Row(table, "first sale"), "| first sale | 4/5 | 1:45 | 1:00 | 2:30 |") << table;
    // Two of the five runs bought A first at 100 s and 200 s, so the median is 150 s, or 2:30. Run
    // 1's second purchase at 130 s must not enter this row.
    EXPECT_EQ(Row(table, "A"), "| A | 2/5 | 2:30 | 1:40 | 3:20 |") << table;
    // A repeat purchase within one run is a milestone of its own, numbered from the second on.
    EXPECT_EQ(Row(table, "A #2"), "| A #2 | 1/5 | 2:10 | 2:10 | 2:10 |") << table;
    EXPECT_EQ(Row(table, "B"), "| B | 1/5 | 0:20 | 0:20 | 0:20 |") << table;
    // The first sale leads; the rest follow their medians.
    EXPECT_LT(table.find("| first sale"), table.find("| B |"));
    // By median these are 0:20, 2:10 and 2:30. The first sale stands above B although its 1:45 is
    // later.
    EXPECT_LT(table.find("| B |"), table.find("| A #2 |"));
    EXPECT_LT(table.find("| A #2 |"), table.find("| A |"));
}

TEST(BalanceTable, DeadEndsAreQuietStretchesOfFiveMinutesMidRunOrAtItsEnd) {
    std::vector<RunLog> runs;
    runs.push_back(Read("[  10.00 s] money: 5\n[ 299.00 s] money: 6\n[ 598.00 s] money: 7\n", 1, 600));  // never 5 min
    runs.push_back(Read("[  10.00 s] money: 5\n[ 400.00 s] money: 6\n[ 590.00 s] car-sold 1\n", 2, 600));
    runs.push_back(Read("[  10.00 s] money: 5\n[ 100.00 s] idle waiting\n[ 250.00 s] idle waiting\n", 3, 600));
    runs.push_back(Read("[  10.00 s] money: 5\n[ 320.00 s] dead-end 20.00\n[ 330.00 s] money: 6\n", 4, 400));
    const std::string text = DeadEnds(runs, 300.0);
    // Seed 1 has gaps of 289 s and 299 s, both just under the limit of 300 s.
    EXPECT_EQ(text.find("seed 1"), std::string::npos) << text;
    EXPECT_NE(text.find("- seed 2: nothing happened and the money stood still from 0:10 to 6:40\n"), std::string::npos)
        << text;
    // Idle lines do not break the stretch, so it runs from 10 s to the run's full 600 s.
    EXPECT_NE(text.find("- seed 3: nothing happened and the money stood still from 0:10 to 10:00 (the end of the run)"),
              std::string::npos)
        << text;
    // The autopilot's own word counts, and its line is no activity: 10 s to 330 s is quiet too.
    EXPECT_NE(text.find("- seed 4: the autopilot had nothing to do and nothing to buy from 0:20 (said at 5:20)\n"
                        "- seed 4: nothing happened and the money stood still from 0:10 to 5:30\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(DeadEnds({runs[0]}, 300.0), "none\n");
}

TEST(SvgPlot, EscapesNamesAndDrawsEachLineToTheEnd) {
    PlotPanel panel{"money <&>", {{"seed \"1\"", {{1.0, 10.0}, {2.0, 30.0}}}, {"empty", {}}}};
    const std::string svg = LinePlotSvg("t", "minutes", 4.0, {panel});
    EXPECT_NE(svg.find(">money &lt;&amp;&gt;</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">seed &quot;1&quot;</text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<&>"), std::string::npos);
    // A line without samples still shows, flat at zero; each ends at the right edge (x 650).
    std::size_t paths = 0;
    // The 9 used below is the length of the searched text, so d holds just the path data up to its
    // closing quote.
    for (std::size_t at = svg.find("<path d=\""); at != std::string::npos; at = svg.find("<path d=\"", at + 1)) {
        ++paths;
        const std::string d = svg.substr(at + 9, svg.find('"', at + 9) - at - 9);
        // The first line's last sample is at 2 of 4 minutes, so reaching the right edge means it
        // was extended past its data.
        EXPECT_NE(d.find(" L650.0 "), std::string::npos) << d;
    }
    // Without this count the loop would pass even if no path had been drawn.
    EXPECT_EQ(paths, 2u);
}
