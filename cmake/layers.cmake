# The layers, each on the one below: form <- runtime <- game <- script <- app,
# from the sources Makefile.common lists. The form is headers only: the
# controls, their sizes and places. These are all the libretro core runs.

# The pictures and the text's glyphs are built in, from generated/art_data.h
# and generated/baked_glyphs.h (tools/regenerate writes them): no picture,
# font or font library where the game runs.
core_sources(runtime_sources runtime)
add_library(mothership_runtime STATIC ${runtime_sources})
target_include_directories(mothership_runtime PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_SOURCE_DIR}/generated)
target_link_libraries(mothership_runtime PUBLIC warnings)

# The rules.
core_sources(game_sources game)
add_library(mothership_game STATIC ${game_sources})
target_link_libraries(mothership_game PUBLIC mothership_runtime)
# Form1.cpp checks the baked table against the texts it prints.
target_include_directories(mothership_game PRIVATE ${CMAKE_SOURCE_DIR}/generated)

# The saved game, the state line and the recorder.
core_sources(script_sources script)
add_library(mothership_script STATIC ${script_sources})
target_link_libraries(mothership_script PUBLIC mothership_game)

# The one launch every platform goes through.
core_sources(launch_sources app)
add_library(mothership_launch STATIC ${launch_sources})
target_link_libraries(mothership_launch PUBLIC mothership_script)
target_compile_definitions(mothership_launch PRIVATE MOTHERSHIP_VERSION="${PROJECT_VERSION}")
