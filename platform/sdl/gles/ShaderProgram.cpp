/*
 * Turns a vertex and a fragment source into one linked GL program. Each source is first adapted to
 * the profile, then compiled; the two shader objects live only until the link, and the program id
 * is what remains. A failure at any stage comes back as text in `error`. A GL context must be
 * current for building and also for releasing a program that is held.
 */
#include "platform/sdl/gles/ShaderProgram.h"

#include <vector>

namespace platform {

std::string AdaptShaderSource(std::string_view source, const GlProfile& profile) {
    std::string text(source);
    if (!profile.desktopCore) return text;
    constexpr std::string_view kEs = "#version 300 es";
    // A source without this exact text passes through unchanged; otherwise only its first
    // occurrence is replaced.
    if (const auto at = text.find(kEs); at != std::string::npos)
        text.replace(at, kEs.size(), "#version 330 core");
    return text;
}

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    // The extra zeroed byte keeps the text terminated whatever the driver writes within `length`.
    std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    return log.data();
}

GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error =
            (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

ShaderProgram::~ShaderProgram() {
    Release();
}

void ShaderProgram::Release() {
    if (program_) glDeleteProgram(program_);
    program_ = 0;
}

bool ShaderProgram::Build(const std::string& name, const std::string& vertexSource,
                          const std::string& fragmentSource, const GlProfile& profile, std::string& error) {
    // The old program goes first, so a failed Build leaves id 0 and not the previous program.
    Release();
    std::string stageError;
    const GLuint vs = Compile(GL_VERTEX_SHADER, AdaptShaderSource(vertexSource, profile), stageError);
    if (!vs) {
        error = name + ": " + stageError;
        return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, AdaptShaderSource(fragmentSource, profile), stageError);
    if (!fs) {
        glDeleteShader(vs);
        error = name + ": " + stageError;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // GL only marks an attached shader for deletion and frees it with the program, so Release has
    // nothing else to clean up.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log has to be read before Release deletes the program it belongs to.
        error = name + ": link: " + InfoLog(program_, true);
        Release();
        return false;
    }
    return true;
}

} // namespace platform
