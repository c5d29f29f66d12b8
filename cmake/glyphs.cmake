# The glyph table every build draws its text from, baked from the two fonts
# by tools/glyphs on the build machine, with its FreeType. A cross build
# runs this machine's baker, named by MOTHERSHIP_GLYPH_BAKER (tools/build-cross,
# build-windows and build-web build it with tools/host-baker). The fonts'
# licences come out beside the table: the glyphs are the fonts'.

set(MOTHERSHIP_CARD_FONT /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf CACHE FILEPATH "IPA Gothic, for the title card")
set(MOTHERSHIP_CARD_FONT_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright CACHE FILEPATH "Its licence")
set(MOTHERSHIP_WINDOW_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "DejaVu Sans, for the score")
set(MOTHERSHIP_WINDOW_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "Its licence")
set(MOTHERSHIP_GLYPH_BAKER "" CACHE FILEPATH "The glyph baker built for the build machine; empty: built here")
foreach(file ${MOTHERSHIP_CARD_FONT} ${MOTHERSHIP_CARD_FONT_LICENCE} ${MOTHERSHIP_WINDOW_FONT} ${MOTHERSHIP_WINDOW_FONT_LICENCE})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing; install the packages fonts-ipafont-gothic and fonts-dejavu-core (tools/install-deps does).")
  endif()
endforeach()

if(MOTHERSHIP_GLYPH_BAKER)
  if(NOT EXISTS ${MOTHERSHIP_GLYPH_BAKER})
    message(FATAL_ERROR "No glyph baker at '${MOTHERSHIP_GLYPH_BAKER}'; build it with tools/host-baker.")
  endif()
  set(GLYPH_BAKER ${MOTHERSHIP_GLYPH_BAKER})
elseif(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "A cross build bakes its glyphs with this machine's baker: build it with tools/host-baker and name it with -DMOTHERSHIP_GLYPH_BAKER=PATH (tools/build-cross does).")
else()
  add_subdirectory(tools/glyphs)
  set(GLYPH_BAKER bake_glyphs)
endif()

set(FONTS_DIR ${CMAKE_BINARY_DIR}/fonts)
set(BAKED_GLYPHS ${CMAKE_BINARY_DIR}/generated/baked_glyphs.h)
set(FONT_LICENCES ${FONTS_DIR}/mothership-card-gothic.LICENSE.txt ${FONTS_DIR}/mothership-score-sans.LICENSE.txt)
file(MAKE_DIRECTORY ${FONTS_DIR} ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${BAKED_GLYPHS} ${FONT_LICENCES}
  COMMAND ${GLYPH_BAKER} ${MOTHERSHIP_CARD_FONT} ${MOTHERSHIP_CARD_FONT_LICENCE}
          ${MOTHERSHIP_WINDOW_FONT} ${MOTHERSHIP_WINDOW_FONT_LICENCE} ${BAKED_GLYPHS} ${FONTS_DIR}
  DEPENDS ${GLYPH_BAKER} ${MOTHERSHIP_CARD_FONT} ${MOTHERSHIP_CARD_FONT_LICENCE} ${MOTHERSHIP_WINDOW_FONT}
          ${MOTHERSHIP_WINDOW_FONT_LICENCE} ${CMAKE_SOURCE_DIR}/game/texts.h ${CMAKE_SOURCE_DIR}/runtime/box_text.h
  COMMENT "Baking the glyphs the game prints")
add_custom_target(baked_glyphs DEPENDS ${BAKED_GLYPHS} ${FONT_LICENCES})
