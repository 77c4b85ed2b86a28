// factory --balance: several fresh runs in child processes, one table and one plot of them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using testing_support::FactoryResult;
using testing_support::RunFactory;
using testing_support::TempDir;

// A file that cannot be opened reads as "", so a caller has to rule out empty text before relying
// on a check of it.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the text is well-formed XML as far as an SVG reader cares: every tag closed in order,
// every attribute value quoted. Answers "" or what is wrong.
std::string XmlProblem(const std::string& text) {
    // Names of the elements still open, innermost last; a closing tag may only match the back.
    std::vector<std::string> open;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        // The first '>' ends the tag even inside quotes, so a value holding a raw '>' is reported
        // as an unterminated attribute.
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) return "a tag is not closed at " + std::to_string(at);
        std::string tag = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty()) return "an empty tag";
        // Declarations and comments open no element, so they must not reach the stack.
        if (tag[0] == '?' || tag[0] == '!') continue;
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return "</" + tag.substr(1) + "> closes nothing open";
            open.pop_back();
            continue;
        }
        // The slash goes before the attributes are read, or the loop below would take it for an
        // attribute without a value.
        const bool selfClosing = tag.back() == '/';
        if (selfClosing) tag.pop_back();
        std::size_t name = 0;
        while (name < tag.size() && !std::isspace(static_cast<unsigned char>(tag[name]))) ++name;
        // Attributes: name="value", nothing else.
        std::size_t i = name;
        while (i < tag.size()) {
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            // Space may remain behind the last value, for instance once a self-closing tag has
            // lost its slash.
            if (i == tag.size()) break;
            const std::size_t eq = tag.find('=', i);
            if (eq == std::string::npos || eq + 1 >= tag.size() || tag[eq + 1] != '"')
                return "an attribute without a quoted value in <" + tag + ">";
            // The search starts behind the opening quote, so an empty value works: in r a="" the
            // equals sign is at 3, the closing quote is found at 5 and i becomes 6, the end of the
            // tag.
            const std::size_t close = tag.find('"', eq + 2);
            if (close == std::string::npos) return "an unterminated attribute in <" + tag + ">";
            i = close + 1;
        }
        if (!selfClosing) open.push_back(tag.substr(0, name));
    }
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    return "";
}

// The search resumes one character behind the start of each match, so overlapping matches count
// too: "aa" occurs twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Two runs of the upgrade desk script: each spends its money in the first seconds and then stands
// still, which past five simulated minutes is a dead end the report must name.
TEST(Balance, TwoRunsGiveATableAPlotAndTheirDeadEnds) {
    TempDir dir;
    const std::string script = std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/workshop_desk.jsonl";
    // 5.5 minutes leave room for more than five idle ones and give the 5:30 expected below as the
    // end of the run.
    const FactoryResult r = RunFactory("--balance --runs 2 --minutes 5.5 --jobs 2 --input " + script + " --out " +
                                       dir.File("report"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("| milestone | runs | median | min | max |"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("| first sale | 0/2 | - | - | - |"), std::string::npos) << r.out;
    // The seconds after "0:" are left open: the standstill only has to begin within the first
    // minute.
    EXPECT_NE(r.out.find("- seed 1: nothing happened and the money stood still from 0:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("- seed 2: nothing happened"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("to 5:30 (the end of the run)"), std::string::npos) << r.out;

    const std::string table = Read(dir.File("report/balance.md"));
    EXPECT_NE(table.find("| first sale | 0/2 |"), std::string::npos) << table;
    const std::string svg = Read(dir.File("report/balance.svg"));
    // XmlProblem answers "" for empty text as well, so without this a missing picture would pass
    // the next check.
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(XmlProblem(svg), "") << svg;
    EXPECT_EQ(svg.find("<svg"), svg.find('\n') + 1) << "an XML declaration, then the picture";
    EXPECT_EQ(Count(svg, "<path "), 4) << "money and cars sold, one line per run";
    // The surrounding brackets tie the match to the end of a label's text, so "seed 10" would not
    // count as seed 1.
    EXPECT_EQ(Count(svg, ">seed 1</text>"), 2) << svg;
    EXPECT_EQ(Count(svg, ">seed 2</text>"), 2) << svg;
}

TEST(Balance, OptionsThatWouldChangeItsRunsAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The last case is the reverse of the others: an option of --balance given without it.
    for (const Case& c : {Case{"--balance --runs 0", "--runs"}, Case{"--balance --minutes -1", "--minutes"},
                          Case{"--balance --seed 3", "--seed cannot be combined with --balance"},
                          Case{"--balance --save x.db", "--save cannot be combined with --balance"},
                          Case{"--runs 2", "--runs belongs to --balance"}}) {
        const FactoryResult r = RunFactory(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    }
}
