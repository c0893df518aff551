# Every third-party library, found once. Debian 12 packages (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

if(EMSCRIPTEN)
  # The web build links no Detour (its navigation backend calls the recast-navigation npm
  # module) but reads the tile's layout from the host's headers, outside the sysroot.
  find_path(RECAST_INCLUDE_DIR DetourNavMesh.h PATHS /usr/include/recastnavigation REQUIRED
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
endif()
add_library(recast_headers INTERFACE)
target_include_directories(recast_headers SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
if(NOT EMSCRIPTEN)
  foreach(lib Recast Detour DetourCrowd)
    find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  endforeach()
  add_library(recast INTERFACE)
  target_link_libraries(recast INTERFACE recast_headers ${RECAST_DetourCrowd_LIBRARY}
                                         ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})
endif()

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
