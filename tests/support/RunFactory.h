#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testing_support {

struct FactoryResult {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Runs the game executable (FACTORY_BINARY) with the given arguments and collects its output.
inline FactoryResult RunFactory(const std::string& args) {
    const std::string command = std::string(FACTORY_BINARY) + " " + args + " 2>&1";
    FactoryResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

}  // namespace testing_support
