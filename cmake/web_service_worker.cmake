# Writes the site's service worker from its template: the files it keeps
# (the whole site but the one-file offline page, which opens from disk, the
# software centres' screenshots and the worker itself) and, as its version,
# a digest of their names and contents.
# Usage: cmake -DSITE=... -DTEMPLATE=platform/web/service-worker.js -P web_service_worker.cmake
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(FILTER files EXCLUDE REGEX "^(service-worker\\.js|mothership-offline\\.html|screenshots/.*)$")
list(SORT files)
set(listing "")
set(FILES "[\n  './'")
foreach(name IN LISTS files)
  file(SHA256 "${SITE}/${name}" sum)
  string(APPEND listing "${name} ${sum}\n")
  string(APPEND FILES ",\n  '${name}'")
endforeach()
string(APPEND FILES ",\n]")
string(SHA256 digest "${listing}")
string(SUBSTRING "${digest}" 0 16 VERSION)
configure_file("${TEMPLATE}" "${SITE}/service-worker.js" @ONLY)
