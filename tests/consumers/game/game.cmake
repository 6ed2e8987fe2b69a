# The outside game's targets, the same whichever way it takes the library; the includer
# has made atlimage::atlimage available and sets GAME_ASSETS to the folder of atlone.*.

# Names a game may well use for its own targets.
add_library(platform INTERFACE)
target_include_directories(platform INTERFACE ${CMAKE_CURRENT_LIST_DIR})
add_custom_target(art)

add_executable(game ${CMAKE_CURRENT_LIST_DIR}/game.cpp)
target_link_libraries(game PRIVATE atlimage::atlimage platform)
atlimage_embed_files(game FUNCTION register_game_files PREFIX "game/"
  FILES ${GAME_ASSETS}/atlone.atl ${GAME_ASSETS}/atlone.png)
