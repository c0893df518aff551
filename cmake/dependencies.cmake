# Every third-party library, found once. Debian 12 packages (scripts/setup.sh installs them).
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/web/dependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
add_library(recast_headers INTERFACE)
target_include_directories(recast_headers SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
add_library(recast INTERFACE)
target_link_libraries(recast INTERFACE recast_headers ${RECAST_DetourCrowd_LIBRARY}
                                       ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})

# The static archive already holds the stb implementations; never define STB_*_IMPLEMENTATION.
add_library(stb STATIC IMPORTED)
set_target_properties(stb PROPERTIES IMPORTED_LOCATION /usr/lib/x86_64-linux-gnu/libstb.a
                                     INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)

if(TOVRANE_TESTS OR TOVRANE_BENCH)
  find_package(GTest REQUIRED)
endif()
if(TOVRANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
