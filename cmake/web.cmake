# The browser build's libraries, from the cache scripts/web-deps.sh fills (SKARM_WEB_DEPS):
# the targets the desktop build finds on the system, made by hand, so nothing of the
# machine's own libraries or headers can slip into the WebAssembly.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "SKARM_WEB needs Emscripten's toolchain: configure with emcmake (see scripts/build-web.sh)")
endif()
if(NOT SKARM_WEB_DEPS OR NOT EXISTS "${SKARM_WEB_DEPS}/.done")
  message(FATAL_ERROR "SKARM_WEB_DEPS must name the folder scripts/web-deps.sh built (got \"${SKARM_WEB_DEPS}\")")
endif()
set(web_include ${SKARM_WEB_DEPS}/include)
set(web_lib ${SKARM_WEB_DEPS}/lib)

function(skarm_web_library name)
  cmake_parse_arguments(arg "" "" "INCLUDE;LIBS;DEFINES;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(arg_INCLUDE)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDE}")
  endif()
  set(libs "")
  foreach(lib ${arg_LIBS})
    if(NOT EXISTS ${web_lib}/lib${lib}.a)
      message(FATAL_ERROR "${web_lib}/lib${lib}.a is missing: run scripts/web-deps.sh again")
    endif()
    list(APPEND libs ${web_lib}/lib${lib}.a)
  endforeach()
  list(APPEND libs ${arg_LINK})
  if(libs)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}")
  endif()
  if(arg_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
  endif()
endfunction()

skarm_web_library(SDL2::SDL2 INCLUDE ${web_include}/SDL2 LIBS SDL2)
skarm_web_library(SQLite::SQLite3 INCLUDE ${web_include} LIBS sqlite3)
skarm_web_library(yaml-cpp INCLUDE ${web_include} LIBS yaml-cpp)
skarm_web_library(nlohmann_json::nlohmann_json INCLUDE ${web_include})
skarm_web_library(CLI11::CLI11 INCLUDE ${web_include})
# The desktop links Debian's shared toml++; here the parser is compiled into its one user.
skarm_web_library(tomlplusplus::tomlplusplus INCLUDE ${web_include} DEFINES TOML_HEADER_ONLY=1)
skarm_web_library(glm::glm INCLUDE ${web_include})
skarm_web_library(PkgConfig::ZSTD INCLUDE ${web_include} LIBS zstd)
skarm_web_library(PkgConfig::SKARM_STB INCLUDE ${web_include}/stb LIBS stb)
# WebGL 2 is OpenGL ES 3.0; Emscripten's own headers and library.
skarm_web_library(PkgConfig::SKARM_GLES LINK "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
# Bullet as find_package(Bullet) gives it: folder and libraries in variables.
set(BULLET_INCLUDE_DIRS ${web_include}/bullet)
set(BULLET_LIBRARIES ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a ${web_lib}/libLinearMath.a)

# What the JavaScript around the program calls it by (the store's write-through answers). One
# list for every program: a later -sEXPORTED_RUNTIME_METHODS would replace an earlier one.
add_link_options("-sEXPORTED_RUNTIME_METHODS=['ccall']")

# Exceptions are part of the code's contract (the scene loader's refusals, yaml-cpp and toml++
# errors); Emscripten leaves them out unless told.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# libc++ 14's coroutines under their standard names (see the header), without the compiler's
# note at every coroutine that the old names are going away.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web_compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The C library is linked statically here, so the float sine family resolves at link time: to
# the program's own definitions (platform/engine/det_math.cpp), as long as nothing pulls the C
# library's members for them in first. Every link leaves its map beside its output (skarm.js:
# skarm.js.linkmap), which says where every function came from; scripts/web-math-check.sh
# reads the game's.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "bash ${CMAKE_CURRENT_LIST_DIR}/web_link_map.sh")
