// Compiling and linking the renderer's GLSL ES 3.00 programs.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace skarm {

// Returns 0 and fills `error` when a stage does not compile or the program does not link.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace skarm
