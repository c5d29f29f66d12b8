# Copies text files into a folder with a UTF-8 byte order mark in front:
# NSIS reads a licence page's text without one in the build machine's ANSI
# code page, which would garble the Japanese of the IPA licence.
# Usage: cmake -DOUT_DIR=... -DFILES="a;b" -P utf8_bom.cmake
string(ASCII 239 187 191 bom)
file(MAKE_DIRECTORY "${OUT_DIR}")
foreach(in IN LISTS FILES)
  get_filename_component(name "${in}" NAME)
  file(READ "${in}" text)
  file(WRITE "${OUT_DIR}/${name}" "${bom}${text}")
endforeach()
