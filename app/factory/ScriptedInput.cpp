/*
 * Turns a text of JSON lines into a list of events sorted by frame, then hands them out as the run
 * advances. Load checks each line and stops at the first bad one with a "path:line: " message.
 * Fill walks the sorted list with a cursor that only moves forward, so Load has to come first and
 * each event is given once.
 */
#include "ScriptedInput.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/data/JsonText.h"
#include "engine/data/LoadError.h"

bool ScriptedInput::Load(const std::string& path, std::string& error) {
    std::string all;
    if (!engine::ReadTextFile(path, all, error)) {
        error = engine::PrintableText(error) + " (the input file)";
        return false;
    }
    std::istringstream in(all);
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // Blank lines are passed over but still counted, so messages match an editor's line
        // numbers. The \r covers files with Windows line ends.
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = engine::PrintableText(path) + ":" + std::to_string(lineNo) + ": ";
        nlohmann::json j;
        std::string parseError;
        if (!engine::ParseJson(text, j, parseError)) {
            error = where + engine::PrintableText(parseError);
            return false;
        }
        if (!j.is_object()) {
            error = where + "each line is an object with a \"frame\" number of 1 or more";
            return false;
        }
        // Refusing unknown keys makes a typo such as "clik" an error instead of an event that
        // silently does nothing.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "frame" && it.key() != "joystick" && it.key() != "click") {
                error = where + "unknown key \"" + engine::PrintableText(it.key()) +
                        "\" (a line has \"frame\", \"joystick\" and \"click\")";
                return false;
            }
        const auto frame = j.find("frame");
        // The parser holds negative integers as signed and others as unsigned. Each is compared in
        // its own type, so -5 is not read as a huge positive number. 1.0 is a float and is
        // refused.
        if (frame == j.end() || !frame->is_number_integer() ||
            (frame->is_number_unsigned() ? frame->get<std::uint64_t>() < 1 : frame->get<std::int64_t>() < 1)) {
            error = where + "each line needs a \"frame\" number of 1 or more";
            return false;
        }
        // With a 64-bit long, 9223372036854775808 still fits the unsigned type but would not
        // survive get<long>() below.
        if (frame->is_number_unsigned() && frame->get<std::uint64_t>() > static_cast<std::uint64_t>(kLastFrame)) {
            error = where + "\"frame\" is at most " + std::to_string(kLastFrame) + ", got " + frame->dump();
            return false;
        }
        Event e;
        e.frame = frame->get<long>();
        e.line = lineNo;
        if (auto it = j.find("joystick"); it != j.end()) {
            float axis[2] = {0.0f, 0.0f};
            if (!it->is_array() || it->size() != 2 || !engine::JsonToFloat((*it)[0], axis[0]) ||
                !engine::JsonToFloat((*it)[1], axis[1])) {
                error = where + "\"joystick\" is [horizontal, vertical], two numbers from -1 to 1";
                return false;
            }
            e.hasJoystick = true;
            // Out of range is corrected, not refused: [1.5, 0] becomes [1, 0] and leaves a
            // message.
            e.joystick = engine::vec2(std::clamp(axis[0], -1.0f, 1.0f), std::clamp(axis[1], -1.0f, 1.0f));
            if (e.joystick != engine::vec2(axis[0], axis[1]))
                messages.push_back("line " + std::to_string(lineNo) + ": joystick " + it->dump() +
                                   " clamped to [-1, 1]");
        }
        if (auto it = j.find("click"); it != j.end()) {
            if (!it->is_string() || it->get<std::string>().empty()) {
                error = where + "\"click\" is the object path of a button";
                return false;
            }
            e.click = it->get<std::string>();
        }
        if (!e.hasJoystick && e.click.empty()) {
            error = where + "a line needs \"joystick\" or \"click\"";
            return false;
        }
        events_.push_back(std::move(e));
    }
    // Stable, so lines naming the same frame keep their file order: the later joystick wins and
    // clicks stay in sequence.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

// The joystick is written only when an event sets it; between events the caller's value stands.
void ScriptedInput::Fill(long frame, FrameInput& input) {
    // With events at frames 10 and 12, a first call for frame 12 gives both: the joystick of 12
    // overwrites that of 10, while both clicks are queued.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        if (e.hasJoystick) input.state.joystick = e.joystick;
        if (!e.click.empty()) input.clicks.push_back(e.click);
    }
}
