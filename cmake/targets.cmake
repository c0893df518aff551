# Warnings as errors on our own code only; third-party headers come in as SYSTEM.
function(tovrane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

if(TOVRANE_SANITIZE)
  # GCC leaves float-to-integer overflow out of "undefined"; bad input reaches such casts.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# A platform folder as a static library `tov_<name>`: every .cpp under src/platform/<name>
# but those matching the EXCLUDE regex (a backend the build does not use).
function(tovrane_platform_lib name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${name}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "src/platform/${name} has no sources: tov_${name} cannot be built")
  endif()
  add_library(tov_${name} STATIC ${sources})
  target_include_directories(tov_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tov_${name} PUBLIC ${ARG_DEPS})
  tovrane_warnings(tov_${name})
endfunction()

# A test program `name` in a web build: run under node with the host's source folder and
# fonts at hand (cmake/web/node_test_files.js.in). `out` is set to the reason when `name`
# is on TOVRANE_WEB_EXCLUDED (tests/CMakeLists.txt), else to "". An excluded program is
# still defined, so that its folder's lines about it hold, but it is not built by default,
# and ctest lists it as not run (disabled) under its name. MAIN_THREAD: a program that
# starts no threads runs main() on node's own thread (see below). Outside web builds: nothing.
function(tovrane_web_test_program name out)
  cmake_parse_arguments(ARG "MAIN_THREAD" "" "" ${ARGN})
  set(reason "")
  if(EMSCRIPTEN)
    # main() on a worker so that it may block while other threads start. That costs every
    # file call a round trip to node's thread, which owns the file system: a program that
    # is mostly file calls and starts no threads keeps main() there (ten times faster).
    # Not NODERAWFS: SQLite's write-ahead index over a host file hangs on reopening.
    configure_file(${CMAKE_SOURCE_DIR}/cmake/web/node_test_files.js.in
                   ${CMAKE_BINARY_DIR}/node_test_files.js @ONLY)
    if(NOT ARG_MAIN_THREAD)
      target_link_options(${name} PRIVATE -sPROXY_TO_PTHREAD=1)
    endif()
    target_link_options(${name} PRIVATE -sEXIT_RUNTIME=1 -lnodefs.js -sFORCE_FILESYSTEM=1
                        "SHELL:--pre-js ${CMAKE_BINARY_DIR}/node_test_files.js")
    list(FIND TOVRANE_WEB_EXCLUDED ${name} at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET TOVRANE_WEB_EXCLUDED ${at} reason)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
      set_tests_properties(${name} PROPERTIES DISABLED TRUE)
    endif()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# A test executable from the given sources, registered with ctest.
function(tovrane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tov_testing GTest::gtest GTest::gmock GTest::gtest_main)
  tovrane_warnings(${name})
  tovrane_web_test_program(${name} excluded)
  if(NOT excluded)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  endif()
endfunction()
