// Kills the game with SIGKILL again and again while it plays on a save, and checks after every kill
// that the save opens, that it holds every frame the game had finished committing, and that what it
// holds is exactly what the game committed for the frame it names.
//
// The game announces its commits on a pipe (--commit-log): "open N D" for the save as it found it,
// "begin N D" just before frame N of the save is written (D: digest of the contents being written),
// "done N" once it is durable. A kill lands after a seeded number of those lines plus a seeded pause,
// so it falls anywhere in a frame: before a commit, inside one, between the write and the "done".

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/SqliteStore.h"
#include "engine/store/StoreDigest.h"

namespace {

namespace fs = std::filesystem;

struct Args {
    std::string factory;
    std::string dir;  // empty: a new temporary directory
    std::string input;
    bool autoplay = false;
    int kills = 20;
    std::uint64_t seed = 1;
    long frames = 6000;  // a run that reaches this without being killed ends by itself
    int mostLines = 12;   // a kill comes after 1..mostLines commit lines of the run
};

void Usage() {
    std::fprintf(stderr,
                 "usage: crash_harness --factory PATH [--kills N] [--seed S] [--dir D] "
                 "(--input FILE | --autoplay) [--frames N] [--most-lines N]\n");
}

bool Parse(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--autoplay") {
            args.autoplay = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (flag == "--factory") args.factory = value;
        else if (flag == "--dir") args.dir = value;
        else if (flag == "--input") args.input = value;
        else if (flag == "--kills") args.kills = std::atoi(value.c_str());
        else if (flag == "--seed") args.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (flag == "--frames") args.frames = std::atol(value.c_str());
        else if (flag == "--most-lines") args.mostLines = std::atoi(value.c_str());
        else return false;
    }
    return !args.factory.empty() && args.kills > 0 && args.frames > 0 && args.mostLines > 0 &&
           (args.autoplay || !args.input.empty());
}

// What one run of the game said on its commit log.
struct Log {
    std::optional<std::int64_t> openFrame;
    std::uint64_t openDigest = 0;
    std::map<std::int64_t, std::uint64_t> begun;  // frame -> digest of what it writes
    std::int64_t lastDone = -1;
    int lines = 0;
    std::vector<std::string> malformed;

    void Take(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        std::int64_t frame = 0;
        std::string digest;
        in >> word >> frame;
        if (word == "open" && (in >> digest)) {
            openFrame = frame;
            openDigest = std::strtoull(digest.c_str(), nullptr, 16);
        } else if (word == "begin" && (in >> digest)) {
            begun[frame] = std::strtoull(digest.c_str(), nullptr, 16);
        } else if (word == "done" && !in.fail()) {
            lastDone = frame;
        } else {
            malformed.push_back(line);
            return;
        }
        ++lines;
    }
};

class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // The next whole line, or nothing at the end of the pipe.
    std::optional<std::string> Next() {
        while (true) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t got = read(fd_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::nullopt;  // a partial last line is dropped: the writer died in it
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

std::vector<std::string> MovedAside(const fs::path& save) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(save.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(save.filename().string() + ".unreadable-", 0) == 0) found.push_back(name);
    }
    return found;
}

std::string Tail(const fs::path& file, std::size_t lines) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::string out;
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += "  " + all[i] + "\n";
    return out;
}

pid_t Start(const Args& args, const fs::path& save, const fs::path& childLog, std::uint64_t seed, int writeFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (writeFd != 3) {
        dup2(writeFd, 3);
        close(writeFd);
    }
    const int out = open(childLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        close(out);
    }
    std::vector<std::string> argvText = {args.factory, "--headless", "--quiet", "--save", save.string(),
                                         "--seed", std::to_string(seed), "--frames", std::to_string(args.frames),
                                         "--commit-log", "3"};
    if (args.autoplay) {
        argvText.push_back("--autoplay");
    } else {
        argvText.push_back("--input");
        argvText.push_back(args.input);
    }
    std::vector<char*> argvPtrs;
    for (auto& text : argvText) argvPtrs.push_back(text.data());
    argvPtrs.push_back(nullptr);
    execv(args.factory.c_str(), argvPtrs.data());
    std::fprintf(stderr, "crash_harness: cannot run %s (%s)\n", args.factory.c_str(), std::strerror(errno));
    _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!Parse(argc, argv, args)) {
        Usage();
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::string dir = args.dir;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "crash-harness-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("crash_harness: mkdtemp");
            return 2;
        }
        dir = pattern;
    }
    fs::create_directories(dir);
    const fs::path save = fs::path(dir) / "progress.db";
    const fs::path childLog = fs::path(dir) / "game.log";
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(save.string() + suffix, ec);
    fs::remove(childLog, ec);

    std::mt19937_64 random(args.seed);
    int kills = 0;
    int runs = 0;
    int endedAlone = 0;
    int freshStarts = 0;
    int failures = 0;
    int quietInARow = 0;
    std::int64_t framesChecked = 0;
    std::optional<std::pair<std::int64_t, std::uint64_t>> expectedOpen;  // what the last check found
    auto fail = [&](int run, const std::string& what) {
        ++failures;
        std::fprintf(stderr, "crash_harness: run %d: %s\n", run, what.c_str());
    };

    while (kills < args.kills && failures == 0) {
        ++runs;
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("crash_harness: pipe");
            return 2;
        }
        const pid_t pid = Start(args, save, childLog, args.seed * 1000 + static_cast<std::uint64_t>(runs), fds[1]);
        close(fds[1]);
        if (pid < 0) {
            std::perror("crash_harness: fork");
            return 2;
        }
        const int killAfter = std::uniform_int_distribution<int>(1, args.mostLines)(random);
        const int pauseMicros = std::uniform_int_distribution<int>(0, 3000)(random);
        Log log;
        LineReader reader(fds[0]);
        bool killed = false;
        while (const auto line = reader.Next()) {
            log.Take(*line);
            if (!killed && log.lines >= killAfter) {
                // A pause of wall time only moves where in the frame the kill lands; nothing is timed.
                std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros));
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }

        for (const std::string& line : log.malformed) fail(runs, "the game wrote a commit line not understood: " + line);
        if (!log.openFrame) {
            fail(runs, "the game did not open its save; its output ends:\n" + Tail(childLog, 10));
            break;
        }
        if (expectedOpen && (*log.openFrame != expectedOpen->first || log.openDigest != expectedOpen->second)) {
            fail(runs, "the game opened frame " + std::to_string(*log.openFrame) + " of the save, where the file read " +
                           "after the last kill held frame " + std::to_string(expectedOpen->first) +
                           (log.openDigest != expectedOpen->second ? " (and other contents)" : ""));
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++kills;
            quietInARow = 0;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // The run played all its frames before the kill came: on, from what it left.
            ++endedAlone;
            ++quietInARow;
        } else {
            fail(runs, "the game ended with status " + std::to_string(status) + "; its output ends:\n" +
                           Tail(childLog, 10));
            break;
        }

        if (const auto moved = MovedAside(save); !moved.empty()) {
            fail(runs, "the save was moved aside as unreadable: " + moved.front() + "; the game said:\n" +
                           Tail(childLog, 5));
            break;
        }
        std::vector<std::pair<std::string, engine::store_detail::Value>> entries;
        std::string why;
        std::int64_t frame = -1;
        if (!engine::SqliteStore::ReadFile(save.string(), entries, &why, &frame)) {
            fail(runs, "the save cannot be read after the kill: it " + why);
            break;
        }
        const std::uint64_t digest = engine::StoreDigest(entries);
        const std::int64_t reported = std::max(log.lastDone, *log.openFrame);
        if (frame < reported) {
            fail(runs, "the save holds frame " + std::to_string(frame) + ", but the game had finished committing frame " +
                           std::to_string(reported) + " (" + std::to_string(reported - frame) + " frame(s) lost)");
        } else if (frame > reported + 1) {
            fail(runs, "the save holds frame " + std::to_string(frame) + ", beyond the frame in progress (" +
                           std::to_string(reported + 1) + ")");
        } else if (frame == *log.openFrame) {
            if (digest != log.openDigest) fail(runs, "the save changed without a commit (frame " + std::to_string(frame) + ")");
        } else if (const auto begun = log.begun.find(frame); begun == log.begun.end()) {
            fail(runs, "the save holds frame " + std::to_string(frame) + ", which the game never began to write");
        } else if (begun->second != digest) {
            fail(runs, "the save's frame " + std::to_string(frame) + " does not hold what the game committed for it " +
                           "(a change of the frame is missing or another crept in)");
        }
        framesChecked += frame - *log.openFrame;
        expectedOpen = std::make_pair(frame, digest);

        // A save on which the scripted play no longer commits anything starts over.
        if (quietInARow >= 2) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(save.string() + suffix, ec);
            expectedOpen.reset();
            quietInARow = 0;
            ++freshStarts;
        }
    }

    // The last kill's file has been read but not yet opened by a game: it must open as it is.
    if (failures == 0) {
        std::string message;
        auto store = engine::SqliteStore::Open(save.string(), &message);
        if (!store || !message.empty()) fail(runs, "the last save does not open cleanly: " + message);
        else if (expectedOpen && store->LastCommittedFrame() != expectedOpen->first)
            fail(runs, "the last save opens at frame " + std::to_string(store->LastCommittedFrame()) + ", read as " +
                           std::to_string(expectedOpen->first));
    }

    std::printf("crash test: %d kills in %d runs (%d ended by themselves, %d fresh saves), %lld committed frames "
                "checked, %d failure(s)%s\n",
                kills, runs, endedAlone, freshStarts, static_cast<long long>(framesChecked), failures,
                failures ? "" : ": 0 losses, 0 unreadable files");
    if (failures == 0 && args.dir.empty()) fs::remove_all(dir, ec);
    if (failures != 0) std::fprintf(stderr, "crash_harness: the files are kept in %s\n", dir.c_str());
    return failures == 0 ? 0 : 1;
}
