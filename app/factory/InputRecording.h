#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FrameInput.h"

// A recording of a run's input, as JSON lines:
//   {"recording": 1, "seed": 7, "scenes": "scenes.json", "sceneList": [...], "frameTime": 0.0166...,
//    "fresh": true, "save": "<16 hex digits>"}                                  the first line
//   {"frame": 12, "joystick": [x, y], "pointer": {"down": false, "pressed": false, "released": false,
//    "position": [x, y]}, "screen": [w, h], "clicks": ["UI/Panel/Button"]}      a frame whose input changed
//   {"end": 600, "save": "<16 hex digits>", "hash": "<16 hex digits>"}           the last line
// "save" is the digest of the save (engine::StoreDigest): in the header as the run opened it, at the
// end as it left it; "hash" is the world's state hash at the end. A frame's line holds the whole input
// state, so a frame without a line received what the last line gave.
struct RecordingHeader {
    std::uint64_t seed = 1;
    std::string scenesFile;
    std::vector<std::string> sceneList;
    float frameTime = 1.0f / 60.0f;
    bool fresh = false;
    std::uint64_t saveDigest = 0;
};

struct RecordingEnd {
    long frames = 0;
    std::uint64_t saveDigest = 0;
    std::uint64_t hash = 0;
};

class InputRecorder {
public:
    bool Open(const std::string& path, const RecordingHeader& header, std::string& error);
    // The input the game received for `frame`: written when it differs from the last one written.
    void Frame(long frame, const FrameInput& input);
    // Writes the last line; false with a message when the file could not be written whole.
    bool Finish(const RecordingEnd& end, std::string& error);

private:
    std::ofstream out_;
    std::string path_;
    std::optional<engine::InputState> last_;
};

class InputReplay {
public:
    // False with a message naming the file and line when it cannot be read or a line is wrong.
    bool Load(const std::string& path, std::string& error);

    const RecordingHeader& Header() const { return header_; }
    // The end line, absent when the recording was cut short (the run crashed or was killed).
    const std::optional<RecordingEnd>& End() const { return end_; }
    // The frames to play: the end line's, otherwise up to the last recorded frame.
    long Frames() const;

    // Replaces the frame's input with what the recording received for `frame`.
    void Fill(long frame, FrameInput& input);

private:
    struct Line {
        long frame = 0;
        FrameInput input;
    };
    RecordingHeader header_;
    std::optional<RecordingEnd> end_;
    std::vector<Line> lines_;
    std::size_t next_ = 0;
    engine::InputState current_;
};

// Reads 16 hex digits; false for anything else.
bool ParseHex64(const std::string& text, std::uint64_t& out);
