# The game's own folders build as one library, tov_game, on top of the platform libraries.
set(tovrane_game_folders match enemies player spawning economy frontend services)
set(game_sources "")
foreach(folder ${tovrane_game_folders})
  file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND game_sources ${folder_sources})
endforeach()
if(NOT game_sources)
  message(FATAL_ERROR "no sources in ${tovrane_game_folders}: tov_game cannot be built")
endif()
add_library(tov_game STATIC ${game_sources})
target_include_directories(tov_game PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tov_game PUBLIC tov_core tov_prefs tov_tween tov_physics tov_navigation
                                      tov_render tov_ui tov_audio tov_animation tov_services
                                      nlohmann_json::nlohmann_json)
tovrane_warnings(tov_game)
