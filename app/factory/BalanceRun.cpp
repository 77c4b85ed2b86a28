/*
 * Plays many seeded games as child processes and sums them up in one report and plot. RunBalance
 * keeps up to `jobs` children running, each with its own save, log and error file in a scratch
 * directory, and reaps them one at a time. Once all have ended, the logs of the successful ones
 * are parsed in seed order and handed to the table, dead-end and plot writers. A signal handler
 * shares just an atomic flag with the loop, which stops the children and gives up the report.
 */
#include "BalanceRun.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "BalanceTable.h"
#include "RunLog.h"
#include "SvgPlot.h"

#include "engine/data/LoadError.h"

extern char** environ;

namespace {

std::atomic<bool> interrupted{false};

// Only sets the flag, as little else is allowed in a signal handler; the loop in RunBalance acts
// on it.
void OnInterrupt(int) { interrupted.store(true); }

// Five simulated minutes with nothing affordable and nothing to do.
constexpr double kDeadEndSeconds = 300.0;

// Answers "" when the link cannot be read, which RunBalance takes as a reason to stop.
std::string SelfPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// Fixed notation keeps an exponent out of the child's command line: 4.5 minutes become
// "270.000000".
std::string SecondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// A file that cannot be opened gives "". The size is compared before subtracting because the
// difference is unsigned: with 5 wanted, 12 lines start at index 7 and 3 lines at index 0.
std::string Tail(const std::string& path, std::size_t lines) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    std::string out;
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += "    " + all[i] + "\n";
    return out;
}

// A fresh directory for the runs' saves and output, gone with this object.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp writes the final name over the X's in this buffer. On failure path_ stays empty,
        // which the caller checks and the destructor skips.
        std::string pattern = (std::filesystem::temp_directory_path() / "factory-balance-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the directory while the other object still used it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// One run and its outcome. A status of -1 stands until the child is reaped, so a run that never
// started or was lost counts as failed.
struct Child {
    std::uint64_t seed = 0;
    std::string log;
    std::string errors;
    int status = -1;
};

// Answers the child's pid, or -1 with `error` filled.
pid_t Spawn(const std::string& self, const std::vector<std::string>& args, const Child& child, std::string& error) {
    std::vector<char*> argv;
    std::vector<std::string> all{self};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, so that vector must be complete before this
    // loop and outlive the posix_spawn call.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files rather than pipes, so parallel runs do not mix their lines and no child
    // blocks on a full pipe while this process waits for another.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, child.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = std::string("cannot start ") + self + ": " + std::strerror(failed);
        return -1;
    }
    return pid;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check because buffered text may reach the disk only now, and a full disk
    // would show up here.
    out.close();
    if (out.fail()) {
        std::fprintf(stderr, "factory: cannot write %s\n", engine::PrintableText(path.string()).c_str());
        return false;
    }
    return true;
}

}  // namespace

// Checks both directions: options that need --balance when it is absent, and options it rules out
// when it is present. --input is in neither list because it may drive the runs.
std::string BalanceOptionClash(const CLI::App& cli, const Options& options) {
    if (!options.balance) {
        for (const char* name : {"--runs", "--minutes", "--jobs", "--out"})
            if (cli.count(name) > 0) return std::string(name) + " belongs to --balance";
        return "";
    }
    for (const char* name : {"--replay", "--record", "--frames", "--seconds", "--seed", "--fresh", "--save", "--window",
                             "--screenshot", "--dump-world", "--audio-log", "--dump-save", "--autoplay"}) {
        // A name that was never defined as an option gives null and is passed over.
        const CLI::Option* option = cli.get_option_no_throw(name);
        if (option && option->count() > 0)
            return std::string(name) +
                   " cannot be combined with --balance: its runs are fresh autopilot games with the seeds 1..N on "
                   "saves of their own";
    }
    return "";
}

int RunBalance(const Options& options) {
    const std::string self = SelfPath();
    if (self.empty()) {
        std::fprintf(stderr, "factory: --balance cannot find its own executable (/proc/self/exe)\n");
        return 1;
    }
    ScratchDir scratch;
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "factory: --balance cannot make a temporary directory\n");
        return 1;
    }
    const double seconds = options.balanceMinutes * 60.0;
    // hardware_concurrency may answer 0 when the count is unknown; at least one job must run or
    // the loop would never start a child.
    const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    const long jobs = options.balanceJobs > 0 ? options.balanceJobs : cores;

    // Sized once; `running` maps a pid to its index here, so children may finish in any order
    // while the results stay in seed order.
    std::vector<Child> children(static_cast<std::size_t>(options.balanceRuns));
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    int failures = 0;
    // Blocks until some child ends. An interrupted wait returns with nothing reaped so that the
    // loop can see the flag. Any other error empties `running`, which lets the loop end, and the
    // runs still in it keep status -1.
    auto reapOne = [&] {
        int raw = 0;
        const pid_t pid = waitpid(-1, &raw, 0);
        if (pid < 0) {
            if (errno == EINTR) return;
            running.clear();  // nothing left to wait for
            return;
        }
        auto it = running.find(pid);
        if (it == running.end()) return;
        // A child killed by a signal gets the shell's style of status: SIGTERM, 15, gives 143.
        children[it->second].status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        running.erase(it);
    };
    // A stop asked of this process is passed on to the runs, which end early: their lines would make
    // a report of shorter games, so none is written.
    // Without SA_RESTART, so that the wait for a run returns to look at the flag.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    bool passedOn = false;
    // After an interrupt no more runs start, but those already running are still waited for, so
    // the scratch directory is not removed under them.
    while ((next < children.size() && !interrupted.load()) || !running.empty()) {
        if (interrupted.load() && !passedOn) {
            for (const auto& [pid, index] : running) kill(pid, SIGTERM);
            // Keeps the signal from being sent again on each later pass while the children wind
            // down.
            passedOn = true;
        }
        while (next < children.size() && static_cast<long>(running.size()) < jobs && !interrupted.load()) {
            Child& c = children[next];
            c.seed = next + 1;
            const std::string base = scratch.Path() + "/run-" + std::to_string(c.seed);
            c.log = base + ".log";
            c.errors = base + ".err";
            std::vector<std::string> args{"--headless", "--fresh", "--seed", std::to_string(c.seed), "--save",
                                          base + ".db", "--seconds", SecondsText(seconds), "--data", options.dataDir,
                                          "--scenes", options.scenesFile};
            if (options.inputFile.empty()) args.push_back("--autoplay");
            else args.insert(args.end(), {"--input", options.inputFile});
            std::string error;
            const pid_t pid = Spawn(self, args, c, error);
            if (pid < 0) {
                std::fprintf(stderr, "factory: %s\n", error.c_str());
                // The run is not tried again: `next` still moves on, and the failure is reported
                // with the others below.
                c.status = -1;
            } else {
                running[pid] = next;
            }
            ++next;
        }
        if (!running.empty()) reapOne();
    }

    if (interrupted.load()) {
        std::fprintf(stderr, "factory: --balance was stopped; no report\n");
        // 128 + 2, the shell's status for SIGINT, used here for SIGTERM as well.
        return 130;
    }
    std::vector<RunLog> logs;
    // Failed runs are left out of the report, but the others still make one; the exit status tells
    // of the failure.
    for (const auto& c : children) {
        if (c.status != 0) {
            ++failures;
            std::fprintf(stderr, "factory: the run with seed %llu failed (status %d); its last lines:\n%s%s",
                         static_cast<unsigned long long>(c.seed), c.status, Tail(c.log, 5).c_str(),
                         Tail(c.errors, 5).c_str());
            continue;
        }
        std::ifstream in(c.log);
        logs.push_back(ReadRunLog(in, c.seed, seconds));
    }

    std::string report = "Balance: " + std::to_string(logs.size()) + " of " + std::to_string(children.size()) +
                         " runs of " + Clock(seconds) + " simulated, from fresh saves (seeds 1.." +
                         std::to_string(children.size()) + ")\n\n" + BalanceTable(logs) +
                         "\nDead ends (5 simulated minutes with nothing happening and the money unchanged):\n" +
                         DeadEnds(logs, kDeadEndSeconds);
    std::printf("%s", report.c_str());

    std::vector<PlotPanel> panels{{"money", {}}, {"cars sold", {}}};
    for (const auto& log : logs) {
        PlotLine money{"seed " + std::to_string(log.seed), {}};
        // Log times are seconds and the plot's axis is minutes, so a sample at 90 s lands at 1.5.
        for (const auto& s : log.money) money.points.emplace_back(s.time / 60.0, static_cast<double>(s.value));
        PlotLine cars{money.name, {}};
        for (const auto& s : log.carsSold) cars.points.emplace_back(s.time / 60.0, static_cast<double>(s.value));
        panels[0].lines.push_back(std::move(money));
        panels[1].lines.push_back(std::move(cars));
    }
    const std::string svg = LinePlotSvg("Money and cars sold over simulated time", "simulated minutes",
                                        options.balanceMinutes, panels);
    const std::filesystem::path dir = std::filesystem::path(options.balanceOut.empty() ? std::string(".") : options.balanceOut);
    std::error_code ec;
    // An error here is not looked at, since a missing directory makes WriteFile fail with its own
    // message.
    std::filesystem::create_directories(dir, ec);
    bool written = WriteFile(dir / "balance.svg", svg);
    // WriteFile stands first so that the report is written even when the plot failed.
    if (!options.balanceOut.empty()) written = WriteFile(dir / "balance.md", report) && written;
    if (written) std::printf("\nplot: %s\n", engine::PrintableText((dir / "balance.svg").string()).c_str());
    return failures == 0 && written ? 0 : 1;
}
