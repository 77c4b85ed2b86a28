// The scripted-input file (--input): JSON lines. A refused file is named with the line at fault.
#include <sstream>

#include "FuzzSupport.h"
#include "app/factory/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder serves all inputs of the process. Writing truncates the file, so nothing of a
    // longer earlier input stays behind.
    static const fuzz::ScratchDir dir;
    const std::string path = dir.File("input.jsonl");
    const std::string text = fuzz::Bytes(data, size);
    dir.Write("input.jsonl", text);

    ScriptedInput input;
    std::string error;
    if (input.Load(path, error)) {
        if (!error.empty()) fuzz::Fail("accepted the input file yet said: " + error);
        return 0;
    }
    // "<path>:<line>: what is wrong", the line one of the file's.
    long lines = 0;
    {
        // Counted with getline, so a closing newline adds no line: "a\nb" and "a\nb\n" both have
        // two. An empty input has none, so refusing it with any line number fails the range check
        // below.
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) ++lines;
    }
    const std::string prefix = path + ":";
    if (error.rfind(prefix, 0) != 0) fuzz::Fail("a refusal that does not name the file: " + error);
    std::size_t end = 0;
    long line = 0;
    try {
        // For "<path>:12: bad" the number is read from "12: bad" and end becomes 2, which is where
        // the ": " must follow. Text without a number and a number too large for long both throw
        // and are reported alike.
        line = std::stol(error.substr(prefix.size()), &end);
    } catch (const std::exception&) {
        fuzz::Fail("a refusal that does not name the line: " + error);
    }
    if (line < 1 || line > lines) fuzz::Fail("a refusal naming a line the file does not have: " + error);
    if (error.compare(prefix.size() + end, 2, ": ") != 0 || error.size() <= prefix.size() + end + 2)
        fuzz::Fail("a refusal that does not say what is wrong: " + error);
    if (error.find('\n') != std::string::npos) fuzz::Fail("a refusal of more than one line: " + error);
    return 0;
}
