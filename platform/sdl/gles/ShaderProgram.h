#pragma once

#include "platform/sdl/gles/Gl.h"

#include <string>

namespace platform {

// A linked vertex and fragment shader pair. Attribute locations are fixed in the shader text
// (layout(location = n)), so a program needs no binding step and every mesh layout is known up
// front.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    // False with the compiler's or linker's log in `error` (prefixed with `name`).
    bool Build(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource,
               const GlProfile& profile, std::string& error);
    void Release();

    GLuint Id() const { return program_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(program_, name); }
    void Use() const { glUseProgram(program_); }

private:
    GLuint program_ = 0;
};

} // namespace platform
