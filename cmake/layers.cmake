# The layers, each on the ones below, from the sources Makefile.common lists:
#   form     the form as designed and the services its code calls (the contract)
#   draw     pictures, scene, compositor, scale, the box and the text, over form
#   game     the rules, over form alone
#   runtime  the run times that drive the rules and draw the scene, over draw
#   script   the saved game, the state line and the recorder, over game and runtime
#   app      the one launch, over script
# These are all the libretro core runs.
core_sources(form_sources form)
add_library(mothership_form STATIC ${form_sources})
target_include_directories(mothership_form PUBLIC ${CMAKE_SOURCE_DIR})
# {fmt} and fast_float, header-only, where the standard library lacks the real number forms.
target_include_directories(mothership_form SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/third_party/fmt/include
                           ${CMAKE_SOURCE_DIR}/third_party/fast_float/include)
target_link_libraries(mothership_form PUBLIC warnings)

# The pictures and the text's glyphs are built in, from generated/art_data.h
# and generated/baked_glyphs.h (tools/regenerate writes them): no picture,
# font or font library where the game runs.
core_sources(draw_sources draw)
add_library(mothership_draw STATIC ${draw_sources})
target_include_directories(mothership_draw PRIVATE ${CMAKE_SOURCE_DIR}/generated)
target_link_libraries(mothership_draw PUBLIC mothership_form)

# The rules.
core_sources(game_sources game)
add_library(mothership_game STATIC ${game_sources})
target_link_libraries(mothership_game PUBLIC mothership_form)

core_sources(runtime_sources runtime)
add_library(mothership_runtime STATIC ${runtime_sources})
target_link_libraries(mothership_runtime PUBLIC mothership_draw)

# The saved game, the state line and the recorder.
core_sources(script_sources script)
add_library(mothership_script STATIC ${script_sources})
target_link_libraries(mothership_script PUBLIC mothership_game mothership_runtime)

# The one launch every platform goes through.
core_sources(launch_sources app)
add_library(mothership_launch STATIC ${launch_sources})
target_link_libraries(mothership_launch PUBLIC mothership_script)
target_compile_definitions(mothership_launch PRIVATE MOTHERSHIP_VERSION="${PROJECT_VERSION}")
