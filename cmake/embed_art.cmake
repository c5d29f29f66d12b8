# Writes a header that holds every art/*.txt pixel map as a string, so the
# game reads no picture files at run time. tools/regenerate writes it into
# generated/, where every build, the core's Make route too, takes it from.
# Usage: cmake -DART_DIR=... -DOUT=... -P embed_art.cmake
file(GLOB maps "${ART_DIR}/*.txt")
list(SORT maps)
set(body "// Generated from art/*.txt by tools/regenerate. Do not edit.\n#pragma once\n\nnamespace ms {\n\nstruct ArtSource {\n  const char* name;\n  const char* text;\n};\n\ninline constexpr ArtSource kArtSources[] = {\n")
foreach(map IN LISTS maps)
  get_filename_component(name "${map}" NAME_WE)
  file(READ "${map}" text)
  string(APPEND body "    {\"${name}\", R\"art(${text})art\"},\n")
endforeach()
string(APPEND body "};\n\n}  // namespace ms\n")
file(WRITE "${OUT}.tmp" "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
