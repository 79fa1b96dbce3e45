/*
 * Turns a pair of shader sources into a linked GL program, passing any failure back as text in the
 * caller's error string. Both stages go through one helper, and a failed step deletes the GL
 * objects made before it, so 0 leaves nothing to free.
 */
#include "platform/render/gl_program.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace skarm {

namespace {

// Counts calls of buildProgram, failed ones included, since it goes up before anything compiles.
std::atomic<int> built{0};

GLuint compile(GLenum stage, const char* source, std::string& error) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // With a log length of 0 this still holds one zero byte, so log.data() reads as an empty
    // string.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

int programsBuilt() { return built.load(); }

GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
  ++built;
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program, length, nullptr, log.data());
    error = std::string("program: ") + log.data();
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace skarm
