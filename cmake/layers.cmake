# The layers, each on the one below: form <- runtime <- game <- script <- app,
# from the sources Makefile.common lists. The form is headers only: the
# controls, their sizes and places. These are all the libretro core runs.

# The pictures are built in from their text pixel maps, through
# generated/art_data.h (tools/regenerate writes it).
core_sources(runtime_sources runtime)
add_library(mothership_runtime STATIC ${runtime_sources})
target_include_directories(mothership_runtime PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_SOURCE_DIR}/generated)
target_link_libraries(mothership_runtime PUBLIC warnings)

# The rules.
core_sources(game_sources game)
add_library(mothership_game STATIC ${game_sources})
target_link_libraries(mothership_game PUBLIC mothership_runtime)

# The saved game, the state line and the recorder.
core_sources(script_sources script)
add_library(mothership_script STATIC ${script_sources})
target_link_libraries(mothership_script PUBLIC mothership_game)

# The one launch every platform goes through.
core_sources(launch_sources app)
add_library(mothership_launch STATIC ${launch_sources})
target_link_libraries(mothership_launch PUBLIC mothership_script)
target_compile_definitions(mothership_launch PRIVATE MOTHERSHIP_VERSION="${PROJECT_VERSION}")

# FreeType, one version everywhere: Debian's library on Linux; on Windows and
# in the browser the same version built from Debian's source for the target
# (tools/build-windows and tools/build-web build it).
set(MOTHERSHIP_FREETYPE_DIR "" CACHE PATH "FreeType built for the target; empty: the system's")
if(MOTHERSHIP_FREETYPE_DIR)
  if(NOT EXISTS "${MOTHERSHIP_FREETYPE_DIR}/lib/libfreetype.a")
    message(FATAL_ERROR "No FreeType built for the target in '${MOTHERSHIP_FREETYPE_DIR}'; build with tools/build-windows or tools/build-web.")
  endif()
  add_library(mothership_freetype STATIC IMPORTED)
  set_target_properties(mothership_freetype PROPERTIES
    IMPORTED_LOCATION "${MOTHERSHIP_FREETYPE_DIR}/lib/libfreetype.a"
    INTERFACE_INCLUDE_DIRECTORIES "${MOTHERSHIP_FREETYPE_DIR}/include/freetype2")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  add_library(mothership_freetype INTERFACE)
  target_link_libraries(mothership_freetype INTERFACE PkgConfig::FREETYPE)
endif()

# Text: FreeType and the built-in fonts, for every platform.
include(cmake/fonts.cmake)
