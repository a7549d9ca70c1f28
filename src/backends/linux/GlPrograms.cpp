/*
 * Builds a GL program from a vertex and a fragment text and hands back its id, or the log of the
 * first step that failed. Both stages are compiled before either is checked, and linking is tried
 * only when both passed. The stage objects are let go on either path, and only a linked program
 * gets its slots set.
 */
#include "backends/linux/GlPrograms.h"

// Must stand before the include: the header declares the GL functions themselves only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <optional>

namespace nokto::glprograms {

namespace {

std::optional<std::string> shaderLog(GLuint shader, const char* stage) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return std::nullopt;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return std::string(stage) + ": " + log;
}

} // namespace

std::variant<GpuProgramId, std::string> compile(const GpuProgramSource& source) {
    auto compileStage = [](GLenum type, const std::string& text) {
        const GLuint shader = glCreateShader(type);
        const char* data = text.c_str();
        glShaderSource(shader, 1, &data, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, source.vertex);
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, source.fragment);
    std::optional<std::string> error = shaderLog(vertex, "vertex");
    if (!error)
        error = shaderLog(fragment, "fragment");
    GLuint program = 0;
    if (!error) {
        // Stays 0 after a failed stage, as no program is made then.
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            error = std::string("link: ") + log;
            glDeleteProgram(program);
        } else {
            // A linked program no longer needs its stages; detached, their compiled form is freed now
            // instead of living as long as the program.
            glDetachShader(program, vertex);
            glDetachShader(program, fragment);
        }
    }
    // Nothing holds the stages by now: they were detached after a good link, and deleting a
    // program that failed to link detaches them too.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (error)
        return *error;
    const GLuint block = glGetUniformBlockIndex(program, "FX");
    // A program without the block, or whose block the linker dropped as unused, is left as it is.
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
    // glUniform1i writes to the program in use, so this one has to be current first; it stays
    // current after the return.
    glUseProgram(program);
    if (const GLint sampler = glGetUniformLocation(program, "noiseTex"); sampler >= 0)
        glUniform1i(sampler, 0);
    return GpuProgramId(program);
}

} // namespace nokto::glprograms
