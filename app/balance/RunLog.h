#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// What one headless run printed, read back from its event lines "[  123.45 s] what": the money label
// ("money: 90") over time, the cars sold ("car-sold 75"), each purchase or hire ("purchase <zone>
// <price>", "hire <zone> <price>", "all-unlocked <zones>"), the autopilot's own dead ends
// ("dead-end <since>") and the moments of activity; the autopilot's "idle ..." and "dead-end"
// lines are not activity.
struct RunLog {
    struct Sample {
        double time = 0.0;
        long value = 0;
    };
    struct Purchase {
        double time = 0.0;
        std::string what;
    };

    std::uint64_t seed = 0;
    std::vector<Sample> money;      // each change of the money label
    std::vector<Sample> carsSold;   // the count after each sale
    std::vector<Purchase> purchases;
    std::vector<double> activity;   // a money change or any event but the autopilot's "idle"
    double firstSale = -1.0;        // -1: no car was sold
    double end = 0.0;               // the simulated seconds the run lasted

    struct Quiet {
        double from = 0.0;
        double to = 0.0;
    };
    std::vector<Quiet> reportedDeadEnds;  // the autopilot's: since when, and when it said so
    // The longest stretch without activity, from `from` to `to`, counting the run's end.
    Quiet LongestQuiet() const;
};

// Reads the lines a run printed. Lines that are not events (the hash, the frame count) are skipped.
RunLog ReadRunLog(std::istream& in, std::uint64_t seed, double seconds);
