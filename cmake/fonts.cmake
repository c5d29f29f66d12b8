# The one text rasterizer, on every platform: FreeType with two fonts built
# in. The fonts come from Debian's font packages at build time, cut down to
# what the game prints; no font is needed where the game runs. Expects a
# target mothership_freetype, the platform's FreeType.

set(CARD_FONT /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
set(CARD_FONT_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright)
set(WINDOW_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(WINDOW_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright)
foreach(file ${CARD_FONT} ${CARD_FONT_LICENCE} ${WINDOW_FONT} ${WINDOW_FONT_LICENCE})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing; install the packages fonts-ipafont-gothic and fonts-dejavu-core (tools/install-deps does).")
  endif()
endforeach()
set(FONTS_DIR ${CMAKE_BINARY_DIR}/fonts)
set(FONT_LICENCES ${FONTS_DIR}/mothership-card-gothic.LICENSE.txt ${FONTS_DIR}/mothership-score-sans.LICENSE.txt)
set(FONT_FILES ${FONTS_DIR}/mothership-card-gothic.ttf ${FONTS_DIR}/mothership-score-sans.ttf ${FONT_LICENCES})
add_custom_command(
  OUTPUT ${FONTS_DIR}/embedded_fonts.cpp ${FONT_FILES}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/subset_fonts.py
          ${CARD_FONT} ${CARD_FONT_LICENCE} ${WINDOW_FONT} ${WINDOW_FONT_LICENCE} ${FONTS_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/subset_fonts.py ${CARD_FONT} ${WINDOW_FONT}
  COMMENT "Cutting the fonts down to what the game prints")

add_library(mothership_text STATIC ${CMAKE_SOURCE_DIR}/runtime/ft_text.cpp ${FONTS_DIR}/embedded_fonts.cpp)
target_link_libraries(mothership_text PUBLIC mothership_runtime PRIVATE mothership_freetype)
