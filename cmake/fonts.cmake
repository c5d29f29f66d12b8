# The one text rasterizer, on every platform: FreeType with two fonts built
# in. The fonts come from Debian's font packages at build time, cut down to
# what the game prints; no font is needed where the game runs. Expects a
# target mothership_freetype, the platform's FreeType.

set(MOTHERSHIP_CARD_FONT /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf CACHE FILEPATH "IPA Gothic, cut down for the title card")
set(MOTHERSHIP_CARD_FONT_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright CACHE FILEPATH "Its licence")
set(MOTHERSHIP_WINDOW_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "DejaVu Sans, cut down for the score")
set(MOTHERSHIP_WINDOW_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "Its licence")
set(CARD_FONT ${MOTHERSHIP_CARD_FONT})
set(CARD_FONT_LICENCE ${MOTHERSHIP_CARD_FONT_LICENCE})
set(WINDOW_FONT ${MOTHERSHIP_WINDOW_FONT})
set(WINDOW_FONT_LICENCE ${MOTHERSHIP_WINDOW_FONT_LICENCE})
# Debian's Python, which has Debian's fontTools, before any other on the path.
find_program(MOTHERSHIP_PYTHON NAMES python3 python PATHS /usr/bin NO_DEFAULT_PATH)
find_program(MOTHERSHIP_PYTHON NAMES python3 python)
if(NOT MOTHERSHIP_PYTHON)
  message(FATAL_ERROR "No Python 3 to cut the fonts down with; install python3 and fonttools (tools/install-deps does).")
endif()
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
  COMMAND ${MOTHERSHIP_PYTHON} ${CMAKE_SOURCE_DIR}/tools/subset_fonts.py
          ${CARD_FONT} ${CARD_FONT_LICENCE} ${WINDOW_FONT} ${WINDOW_FONT_LICENCE} ${FONTS_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/subset_fonts.py ${CARD_FONT} ${WINDOW_FONT}
  COMMENT "Cutting the fonts down to what the game prints")

add_library(mothership_text STATIC ${CMAKE_SOURCE_DIR}/runtime/ft_text.cpp ${FONTS_DIR}/embedded_fonts.cpp)
target_link_libraries(mothership_text PUBLIC mothership_runtime PRIVATE mothership_freetype)
