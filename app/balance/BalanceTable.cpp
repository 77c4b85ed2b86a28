/*
 * Turns parsed run logs into two text reports: a Markdown table of milestones and a list of dead
 * ends. The table pools times from all runs by milestone name, sorts the names by median and
 * prints one row each. The dead ends combine what the logs reported with the longest quiet stretch
 * each run log works out for itself.
 */
#include "BalanceTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

struct Milestone {
    std::string name;
    std::vector<double> times;  // one per run that reached it
};

// Takes its list by value, so sorting leaves the caller's order alone. The list must not be empty:
// with no elements the even branch would index before the start.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

// Rounds before splitting, so 59.6 gives "1:00" and never "0:60"; negative times show as "0:00".
std::string Clock(double seconds) {
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string BalanceTable(const std::vector<RunLog>& runs) {
    std::vector<Milestone> milestones{{"first sale", {}}};
    std::map<std::string, std::size_t> index;
    for (const auto& run : runs) {
        if (run.firstSale >= 0.0) milestones[0].times.push_back(run.firstSale);
        std::map<std::string, int> seen;
        for (const auto& p : run.purchases) {
            // The count restarts with each run, so the second purchase of a thing shares the "#2"
            // row across runs.
            const int n = ++seen[p.what];
            const std::string name = n == 1 ? p.what : p.what + " #" + std::to_string(n);
            // The size before the push is the slot a new name is about to take. These positions
            // hold only until the sort below.
            auto [it, added] = index.try_emplace(name, milestones.size());
            if (added) milestones.push_back({name, {}});
            milestones[it->second].times.push_back(p.time);
        }
    }
    // The first sale stays on top and out of the sort, since it alone may have no times and so no
    // median.
    std::stable_sort(milestones.begin() + 1, milestones.end(), [](const Milestone& a, const Milestone& b) {
        return Median(a.times) < Median(b.times);
    });
    std::string out = "| milestone | runs | median | min | max |\n|---|---:|---:|---:|---:|\n";
    for (const auto& m : milestones) {
        out += "| " + m.name + " | " + std::to_string(m.times.size()) + "/" + std::to_string(runs.size()) + " | ";
        if (m.times.empty()) {
            out += "- | - | - |\n";
            continue;
        }
        const auto [least, most] = std::minmax_element(m.times.begin(), m.times.end());
        out += Clock(Median(m.times)) + " | " + Clock(*least) + " | " + Clock(*most) + " |\n";
    }
    return out;
}

std::string DeadEnds(const std::vector<RunLog>& runs, double quietSeconds) {
    std::string out;
    for (const auto& run : runs) {
        const std::string seed = "- seed " + std::to_string(run.seed) + ": ";
        for (const auto& d : run.reportedDeadEnds)
            out += seed + "the autopilot had nothing to do and nothing to buy from " + Clock(d.from) + " (said at " +
                   Clock(d.to) + ")\n";
        const RunLog::Quiet q = run.LongestQuiet();
        // Only the quiet stretch has to reach the threshold; reported dead ends are listed
        // whatever their length.
        if (q.to - q.from < quietSeconds) continue;
        out += seed + "nothing happened and the money stood still from " + Clock(q.from) + " to " + Clock(q.to) +
               (q.to >= run.end ? " (the end of the run)" : "") + "\n";
    }
    return out.empty() ? "none\n" : out;
}
