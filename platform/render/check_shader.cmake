# One shader file must be GLSL ES 3.00 (what a phone's OpenGL ES 3.0 driver takes) and pass
# glslangValidator. Run by CTest with -DVALIDATOR=<glslangValidator> -DSHADER=<file>.
file(STRINGS "${SHADER}" lines LIMIT_COUNT 1)
if(NOT lines STREQUAL "#version 300 es")
  message(FATAL_ERROR "${SHADER}: the first line must be \"#version 300 es\", not \"${lines}\"")
endif()
execute_process(COMMAND "${VALIDATOR}" "${SHADER}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SHADER} is not valid GLSL ES 3.00:\n${out}")
endif()
