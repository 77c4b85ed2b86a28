/*
 * Writes a run's input as JSON lines and reads such a file back under strict checks. On the
 * recording side Open writes the header, Frame adds a line when the input changed or a button was
 * clicked, and Finish adds the end line and reports whether the writing worked. On the replay side
 * Load checks the whole file before anything is played, and Fill then steps through the kept lines
 * with a single cursor, holding the last state across the gaps. Fill therefore has to be called
 * for each frame in rising order.
 */
#include "InputRecording.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/data/JsonText.h"
#include "engine/data/LoadError.h"
#include "engine/data/WorldHash.h"

using nlohmann::json;

namespace {

// Open writes this number and Load accepts no other, so raising it makes recordings with the old
// number unreadable.
constexpr int kVersion = 1;

using ordered = nlohmann::ordered_json;

// The floats widen to double without loss and are dumped with enough digits to read back as the
// same value, which the exact replay depends on.
ordered Pair(const engine::vec2& v) { return ordered::array({v.x, v.y}); }

// Clicks are not compared here; the recorder checks them itself.
bool SameInput(const engine::InputState& a, const engine::InputState& b) {
    // Bit for bit: a replay must give the game the very same floats.
    auto same = [](const engine::vec2& x, const engine::vec2& y) {
        // Comparing bytes tells 0.0 from -0.0, which == would call equal, and finds a NaN equal to
        // its own copy. It needs a vec2 without padding.
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    return same(a.joystick, b.joystick) && same(a.screenSize, b.screenSize) &&
           same(a.pointer.position, b.pointer.position) && a.pointer.down == b.pointer.down &&
           a.pointer.pressed == b.pointer.pressed && a.pointer.released == b.pointer.released;
}

// Reading one line: every complaint names the file and the line.
class LineReader {
public:
    // Keeps references to the parsed line and to the caller's error text, so both must outlive the
    // reader. The prefix looks like "run.jsonl:3: ".
    LineReader(const std::string& path, int line, const json& j, std::string& error)
        : where_(engine::PrintableText(path) + ":" + std::to_string(line) + ": "), j_(j), error_(error) {}

    // Returns false in every case, so that a caller can set the message and leave in one
    // statement.
    bool Fail(const std::string& what) {
        error_ = where_ + what;
        return false;
    }
    // Refusing unknown keys turns a misspelt optional key, such as "click" for "clicks", into an
    // error instead of input that is silently lost. Only the top level of the line is looked at.
    bool OnlyKeys(std::initializer_list<const char*> keys, const char* which) {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) return Fail("unknown key \"" + engine::PrintableText(it.key()) + "\" in " + which);
        }
        return true;
    }
    // The pointer leads into the parsed line and is good only while that line lives unchanged. On
    // null the error is already set, so callers just return false.
    const json* Need(const char* key, const char* what) {
        auto it = j_.find(key);
        if (it == j_.end()) {
            Fail(std::string("\"") + key + "\" is missing: it is " + what);
            return nullptr;
        }
        return &*it;
    }
    bool Hex(const char* key, std::uint64_t& out) {
        const json* v = Need(key, "a digest of 16 hex digits");
        if (!v) return false;
        // The type test must come first, because get throws on a value that is not a string.
        if (!v->is_string() || !ParseHex64(v->get<std::string>(), out))
            return Fail(std::string("\"") + key + "\" is a digest of 16 hex digits, got " + Shown(*v));
        return true;
    }
    bool Pair(const json& v, const char* key, engine::vec2& out) {
        if (!v.is_array() || v.size() != 2 || !engine::JsonToFloat(v[0], out.x) || !engine::JsonToFloat(v[1], out.y))
            return Fail(std::string("\"") + key + "\" is two finite numbers, got " + Shown(v));
        return true;
    }
    bool Flag(const json& o, const char* key, bool& out) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_boolean())
            return Fail(std::string("\"pointer\" needs \"") + key + "\": true or false");
        out = it->get<bool>();
        return true;
    }
    bool Frame(const char* key, long& out) {
        const json* v = Need(key, "a frame number of 1 or more");
        if (!v) return false;
        // The parser stores whole numbers from 0 up as unsigned and negative ones as signed, so
        // each is tested in its own type: 0 fails the first test and -3 the second. The last
        // clause refuses what would not fit in a long before the conversion below. A value written
        // as 1.0 is a float and is refused too.
        if (!v->is_number_integer() || (v->is_number_unsigned() ? v->get<std::uint64_t>() < 1 : v->get<std::int64_t>() < 1) ||
            (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long>::max())))
            return Fail(std::string("\"") + key + "\" is a frame number of 1 or more, got " + Shown(*v));
        out = v->get<long>();
        return true;
    }
    static std::string Shown(const json& v) {
        // The replace handler keeps dump from throwing on broken UTF-8, so a bad value can still
        // be quoted in the message.
        std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
        // Text of up to 60 bytes stays whole; longer text becomes 57 bytes and three dots, again
        // 60.
        if (s.size() > 60) s = s.substr(0, 57) + "...";
        return engine::PrintableText(s);
    }

private:
    std::string where_;
    const json& j_;
    std::string& error_;
};

}  // namespace

// The exact length means the digits fill 64 bits with none shifted out. After a wrong character
// out holds the digits read so far, so use it only when the answer is true.
bool ParseHex64(const std::string& text, std::uint64_t& out) {
    if (text.size() != 16) return false;
    out = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
        out = out << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
}

bool InputRecorder::Open(const std::string& path, const RecordingHeader& header, std::string& error) {
    path_ = path;
    // An existing file at this path is emptied here, before any frame has run.
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "cannot write the recording " + engine::PrintableText(path);
        return false;
    }
    ordered h{{"recording", kVersion},
           {"seed", header.seed},
           {"scenes", header.scenesFile},
           {"sceneList", header.sceneList},
           {"frameTime", header.frameTime},
           {"fresh", header.fresh},
           {"save", engine::HashText(header.saveDigest)}};
    // A name that is not valid UTF-8 is written with replacement characters; without the handler
    // dump would throw.
    out_ << h.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return true;
}

void InputRecorder::Frame(long frame, const FrameInput& input) {
    // Without a successful Open both Frame and Finish do nothing.
    if (!out_.is_open()) return;
    // last_ starts empty, so the first frame is always written. Clicks force a line even when the
    // state is unchanged, because they belong to one frame and are not carried on. If the input
    // stays the same from frame 1 to 40 and the joystick moves at 41, the file gets lines for 1
    // and 41.
    if (last_ && input.clicks.empty() && SameInput(*last_, input.state)) return;
    last_ = input.state;
    const auto& p = input.state.pointer;
    ordered line{{"frame", frame},
              {"joystick", Pair(input.state.joystick)},
              {"pointer", {{"down", p.down}, {"pressed", p.pressed}, {"released", p.released}, {"position", Pair(p.position)}}},
              {"screen", Pair(input.state.screenSize)}};
    if (!input.clicks.empty()) line["clicks"] = input.clicks;
    // Flushed line by line: a run that crashes leaves the input that led there.
    out_ << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
}

bool InputRecorder::Finish(const RecordingEnd& end, std::string& error) {
    if (!out_.is_open()) return true;
    out_ << ordered{{"end", end.frames}, {"save", engine::HashText(end.saveDigest)}, {"hash", engine::HashText(end.hash)}}.dump()
         << "\n";
    out_.close();
    // Tested after close, which pushes out what is still buffered. The stream's failure state
    // persists, so a write that failed many frames ago shows up here as well.
    if (out_.fail()) {
        error = "the recording " + engine::PrintableText(path_) + " could not be written whole";
        return false;
    }
    return true;
}

// Call it once on a fresh object: scene names and lines are appended to what is there, and the
// cursor is not set back.
bool InputReplay::Load(const std::string& path, std::string& error) {
    std::string all;
    if (!engine::ReadTextFile(path, all, error)) {
        error = engine::PrintableText(error) + " (the recording)";
        return false;
    }
    std::istringstream in(all);
    std::string text;
    int lineNo = 0;
    bool sawHeader = false;
    long lastFrame = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // Blank lines are skipped but counted, so the line numbers in messages agree with an
        // editor's. The \r covers files with Windows line ends.
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        json j;
        std::string parseError;
        // Made before parsing, so that a syntax error also gets the file and line in front.
        LineReader r(path, lineNo, j, error);
        if (!engine::ParseJson(text, j, parseError)) return r.Fail(engine::PrintableText(parseError));
        if (!j.is_object()) return r.Fail("each line of a recording is a JSON object");
        // Applies to whatever line follows, a second end line included.
        if (end_) return r.Fail("nothing may follow the \"end\" line");
        // The first line with content must be the header. Its format number is checked before its
        // keys, so a recording of another format is named as such rather than failing on an
        // unknown key.
        if (!sawHeader) {
            const auto version = j.find("recording");
            if (version == j.end())
                return r.Fail("not a recording: the first line has no \"recording\" key (was it made with --record?)");
            if (!version->is_number_integer() || version->get<long>() != kVersion)
                return r.Fail("a recording of format " + LineReader::Shown(*version) + "; this game reads format " +
                              std::to_string(kVersion));
            if (!r.OnlyKeys({"recording", "seed", "scenes", "sceneList", "frameTime", "fresh", "save"}, "the first line"))
                return false;
            const json* seed = r.Need("seed", "the run's random seed");
            if (!seed) return false;
            // Only a whole number from 0 up, written without a decimal point, passes: -1 and 7.0
            // are refused.
            if (!seed->is_number_unsigned()) return r.Fail("\"seed\" is a whole number, got " + LineReader::Shown(*seed));
            header_.seed = seed->get<std::uint64_t>();
            const json* scenes = r.Need("scenes", "the scene list file");
            if (!scenes) return false;
            if (!scenes->is_string() || scenes->get<std::string>().empty())
                return r.Fail("\"scenes\" is the scene list file, got " + LineReader::Shown(*scenes));
            header_.scenesFile = scenes->get<std::string>();
            const json* list = r.Need("sceneList", "the scenes' names");
            if (!list) return false;
            if (!list->is_array()) return r.Fail("\"sceneList\" is an array of scene names");
            for (const auto& name : *list) {
                if (!name.is_string()) return r.Fail("\"sceneList\" is an array of scene names");
                header_.sceneList.push_back(name.get<std::string>());
            }
            const json* frameTime = r.Need("frameTime", "the seconds of one frame");
            if (!frameTime) return false;
            // Written as a negated range, so a value that compares false with everything is
            // refused too.
            if (!engine::JsonToFloat(*frameTime, header_.frameTime) || !(header_.frameTime > 0.0f && header_.frameTime <= 1.0f))
                return r.Fail("\"frameTime\" is the seconds of one frame, above 0 and at most 1, got " +
                              LineReader::Shown(*frameTime));
            const json* fresh = r.Need("fresh", "whether the run began with an empty save");
            if (!fresh) return false;
            if (!fresh->is_boolean()) return r.Fail("\"fresh\" is true or false");
            header_.fresh = fresh->get<bool>();
            if (!r.Hex("save", header_.saveDigest)) return false;
            sawHeader = true;
            continue;
        }
        if (j.contains("end")) {
            if (!r.OnlyKeys({"end", "save", "hash"}, "the end line")) return false;
            RecordingEnd e;
            if (!r.Frame("end", e.frames) || !r.Hex("save", e.saveDigest) || !r.Hex("hash", e.hash)) return false;
            // Ending on the last recorded frame is fine, and ending later means the last state was
            // held: a last line for frame 40 and an end of 600 cover 41 to 600 with that state.
            if (e.frames < lastFrame)
                return r.Fail("the recording ends at frame " + std::to_string(e.frames) + ", before its frame " +
                              std::to_string(lastFrame));
            end_ = e;
            continue;
        }
        if (!r.OnlyKeys({"frame", "joystick", "pointer", "screen", "clicks"}, "a frame's line")) return false;
        Line line;
        if (!r.Frame("frame", line.frame)) return false;
        // lastFrame starts at 0 and a repeated number is refused. Fill relies on this strict
        // order, because its cursor only moves forward.
        if (line.frame <= lastFrame)
            return r.Fail("frame " + std::to_string(line.frame) + " comes after frame " + std::to_string(lastFrame) +
                          ": a recording's frames go up");
        auto& state = line.input.state;
        const json* joystick = r.Need("joystick", "the joystick, two numbers from -1 to 1");
        if (!joystick || !r.Pair(*joystick, "joystick", state.joystick)) return false;
        if (state.joystick.x < -1.0f || state.joystick.x > 1.0f || state.joystick.y < -1.0f || state.joystick.y > 1.0f)
            return r.Fail("\"joystick\" is two numbers from -1 to 1, got " + LineReader::Shown(*joystick));
        const json* screen = r.Need("screen", "the screen size in pixels");
        if (!screen || !r.Pair(*screen, "screen", state.screenSize)) return false;
        if (!(state.screenSize.x >= 1.0f && state.screenSize.y >= 1.0f))
            return r.Fail("\"screen\" is the screen size, at least 1 pixel each way, got " + LineReader::Shown(*screen));
        const json* pointer = r.Need("pointer", "the pointer's state");
        if (!pointer) return false;
        if (!pointer->is_object()) return r.Fail("\"pointer\" is an object with \"down\", \"pressed\", \"released\" and \"position\"");
        // OnlyKeys sees only the outer object, so the pointer's own keys are checked here.
        for (auto it = pointer->begin(); it != pointer->end(); ++it)
            if (it.key() != "down" && it.key() != "pressed" && it.key() != "released" && it.key() != "position")
                return r.Fail("unknown key \"" + engine::PrintableText(it.key()) + "\" in \"pointer\"");
        if (!r.Flag(*pointer, "down", state.pointer.down) || !r.Flag(*pointer, "pressed", state.pointer.pressed) ||
            !r.Flag(*pointer, "released", state.pointer.released))
            return false;
        const auto position = pointer->find("position");
        if (position == pointer->end()) return r.Fail("\"pointer\" needs \"position\": two numbers");
        if (!r.Pair(*position, "position", state.pointer.position)) return false;
        if (auto clicks = j.find("clicks"); clicks != j.end()) {
            // A frame without clicks has no such key; the recorder does not write an empty list,
            // so one is refused.
            if (!clicks->is_array() || clicks->empty()) return r.Fail("\"clicks\" is a list of button paths");
            for (const auto& c : *clicks) {
                if (!c.is_string() || c.get<std::string>().empty())
                    return r.Fail("\"clicks\" is a list of button paths, got " + LineReader::Shown(c));
                line.input.clicks.push_back(c.get<std::string>());
            }
        }
        lastFrame = line.frame;
        lines_.push_back(std::move(line));
    }
    // Reached without a header only when the file has no line with content. A missing end line is
    // accepted, and End() is then empty.
    if (!sawHeader) {
        error = engine::PrintableText(path) + ": the recording is empty";
        return false;
    }
    return true;
}

// Without an end line the count stops at the last change of input; later frames that merely held
// the state left no trace in the file.
long InputReplay::Frames() const {
    if (end_) return end_->frames;
    return lines_.empty() ? 0 : lines_.back().frame;
}

void InputReplay::Fill(long frame, FrameInput& input) {
    // Also drops clicks that sources earlier in the chain have added.
    input.clicks.clear();
    // Matches the exact number only: if a recorded frame were skipped, the cursor would stay on
    // its line and no later line would be used.
    if (next_ < lines_.size() && lines_[next_].frame == frame) {
        current_ = lines_[next_].input.state;
        input.clicks = lines_[next_].input.clicks;
        ++next_;
    }
    // With lines for frames 1 and 41, frames 2 to 40 get the state of frame 1 and no clicks.
    // Before the first line the state is the default one.
    input.state = current_;
}
