// Compiling and linking the renderer's GLSL ES 3.00 programs.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace skarm {

// Returns 0 and fills `error` when a stage does not compile or the program does not link.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);
// How many programs this process has built: each renderer builds its own once, never per
// scene or material, which a test holds it to.
int programsBuilt();

}  // namespace skarm
