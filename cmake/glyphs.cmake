# The glyph table every build draws its text from, generated/baked_glyphs.h,
# is baked from the two fonts by tools/glyphs with this machine's FreeType:
# tools/regenerate bakes it, and ./test checks that the committed table is
# what the baker writes. The fonts' licences come out beside it, in
# generated/fonts: the glyphs are the fonts'.
set(FONT_LICENCES ${CMAKE_SOURCE_DIR}/generated/fonts/mothership-card-gothic.LICENSE.txt
                  ${CMAKE_SOURCE_DIR}/generated/fonts/mothership-score-sans.LICENSE.txt)
