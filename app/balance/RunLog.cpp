/*
 * Reads a run's text log line by line into typed records, then finds the longest gap between its
 * events. Lines without a leading time stamp are skipped. The reader decides which events count as
 * activity, and the quiet search relies on that list being in time order.
 */
#include "RunLog.h"

#include <cstdlib>
#include <sstream>

namespace {

// "[  123.45 s] what" into its time and text.
bool EventLine(const std::string& line, double& time, std::string& what) {
    if (line.size() < 5 || line[0] != '[') return false;
    const std::size_t close = line.find(" s] ");
    if (close == std::string::npos) return false;
    const std::string number = line.substr(1, close - 1);
    char* end = nullptr;
    time = std::strtod(number.c_str(), &end);
    // The number must fill the whole bracket; strtod itself skips the padding spaces in front.
    if (end == number.c_str() || *end != '\0') return false;
    what = line.substr(close + 4);
    return true;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

RunLog ReadRunLog(std::istream& in, std::uint64_t seed, double seconds) {
    RunLog log;
    log.seed = seed;
    log.end = seconds;
    long sold = 0;
    for (std::string line; std::getline(in, line);) {
        double time = 0.0;
        std::string what;
        if (!EventLine(line, time, what)) continue;
        // Idle lines and dead-end reports leave the loop before the activity list, so they don't
        // break up a quiet stretch.
        if (StartsWith(what, "idle")) continue;
        if (StartsWith(what, "dead-end")) {
            const double since = std::strtod(what.c_str() + 8, nullptr);
            log.reportedDeadEnds.push_back({since, time});
            continue;
        }
        if (StartsWith(what, "money: ")) {
            char* end = nullptr;
            const long value = std::strtol(what.c_str() + 7, &end, 10);
            if (end == what.c_str() + 7) continue;
            // A repeated balance is not activity either: 50, 50, 80 records two changes.
            if (!log.money.empty() && log.money.back().value == value) continue;
            log.money.push_back({time, value});
        } else if (StartsWith(what, "car sold") || StartsWith(what, "car-sold")) {
            log.carsSold.push_back({time, ++sold});
            if (log.firstSale < 0.0) log.firstSale = time;
        } else if (StartsWith(what, "purchase ") || StartsWith(what, "hire ")) {
            // "purchase <zone> <price>": the zone names the milestone; a hire says so.
            const bool hire = StartsWith(what, "hire ");
            // Skips the prefix, 5 characters for a hire and 9 for a purchase; only the first word
            // after it is kept, so the price is dropped.
            std::istringstream words(what.substr(hire ? 5 : 9));
            RunLog::Purchase p;
            p.time = time;
            words >> p.what;
            if (hire) p.what = "hire " + p.what;
            if (!p.what.empty()) log.purchases.push_back(p);
        } else if (StartsWith(what, "all-unlocked") || StartsWith(what, "all unlocked")) {
            log.purchases.push_back({time, "everything unlocked"});
        }
        // Events of an unrecognised kind also get here and count as activity.
        log.activity.push_back(time);
    }
    return log;
}

// Measures from time 0 to the first event, between events, and from the last one to the end of the
// run. Events at 10 and 50 with an end of 70 give gaps of 10, 40 and 20, so 10 to 50 is returned.
// Of equal gaps the earliest wins.
RunLog::Quiet RunLog::LongestQuiet() const {
    Quiet longest;
    double last = 0.0;
    auto consider = [&](double t) {
        if (t - last > longest.to - longest.from) longest = {last, t};
        last = t;
    };
    for (double t : activity) consider(t);
    consider(end);
    return longest;
}
