# The third-party libraries of the WebAssembly build, from the prefix scripts/setup-web.sh
# builds (SDL2, Bullet, SQLite, stb, GoogleTest) and the header-only ones it copies there.
# Same target names as the desktop build, so the platform libraries link unchanged.
set(TOVRANE_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix"
    CACHE PATH "Where scripts/setup-web.sh installed the WebAssembly libraries")
if(NOT EXISTS "${TOVRANE_WEB_PREFIX}/.built-sdl2")
  message(FATAL_ERROR "no web libraries in ${TOVRANE_WEB_PREFIX}: run scripts/setup-web.sh")
endif()
set(web_include "${TOVRANE_WEB_PREFIX}/include")
set(web_lib "${TOVRANE_WEB_PREFIX}/lib")

# Threads and exceptions everywhere: objects with and without shared memory do not link,
# and the game's JSON parsing throws. <coroutine> comes from our shim (libc++ 14 has only
# the experimental header); symmetric transfer in routines needs wasm tail calls.
add_compile_options(-pthread -fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web/include")
add_link_options(-pthread -fexceptions -mtail-call -sALLOW_MEMORY_GROWTH=1
                 -sPTHREAD_POOL_SIZE=4)

function(tovrane_web_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(lib ${ARG_LIBS})
    list(APPEND libs "${web_lib}/lib${lib}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${libs}")
  if(ARG_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
  endif()
endfunction()

find_package(Threads REQUIRED)
tovrane_web_library(glm::glm INCLUDES "${web_include}")
tovrane_web_library(nlohmann_json::nlohmann_json INCLUDES "${web_include}")
tovrane_web_library(SQLite::SQLite3 LIBS sqlite3 INCLUDES "${web_include}")
tovrane_web_library(SDL2::SDL2 LIBS SDL2 INCLUDES "${web_include}/SDL2")
# WebGL 2 is OpenGL ES 3.0; emscripten brings the GLES3 headers and the library itself.
tovrane_web_library(PkgConfig::GLESV2)
set_target_properties(PkgConfig::GLESV2 PROPERTIES INTERFACE_LINK_OPTIONS
                                                   "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
tovrane_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath
                    INCLUDES "${web_include}/bullet")
tovrane_web_library(stb LIBS stb INCLUDES "${web_include}/stb")

if(TOVRANE_TESTS)
  tovrane_web_library(GTest::gtest LIBS gtest INCLUDES "${web_include}")
  tovrane_web_library(GTest::gmock LIBS gmock INCLUDES "${web_include}")
  tovrane_web_library(GTest::gtest_main LIBS gtest_main)
endif()
