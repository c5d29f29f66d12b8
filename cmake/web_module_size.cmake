# Prints the size of the page's WebAssembly module as downloaded (gzipped
# at the highest level, as a site would serve it) and fails when it is over
# LIMIT bytes.
# Usage: cmake -DMODULE=.../mothership.wasm -DLIMIT=150000 -DOUT=dir -P web_module_size.cmake
get_filename_component(name "${MODULE}" NAME)
file(MAKE_DIRECTORY "${OUT}")
file(ARCHIVE_CREATE OUTPUT "${OUT}/${name}.gz" PATHS "${MODULE}" FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
file(SIZE "${MODULE}" size)
file(SIZE "${OUT}/${name}.gz" gzipped)
message(STATUS "${name}: ${size} bytes, ${gzipped} gzipped (at most ${LIMIT})")
if(gzipped GREATER LIMIT)
  message(FATAL_ERROR "${name} is ${gzipped} bytes gzipped, over ${LIMIT}: keep the page's module small "
                      "(see cmake/web.cmake).")
endif()
