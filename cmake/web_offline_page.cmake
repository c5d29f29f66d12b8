# Makes the page that opens straight from disk: index.html with its style,
# its icon, the module (WebAssembly inside) and the page's modules, bundled
# into one script (SCRIPT), written into it. A page from disk installs as
# no app: no manifest, no service worker.
file(READ ${SITE}/index.html page)
file(READ ${SITE}/page.css css)
file(READ ${SCRIPT} js)
file(READ ${MODULE} module)
# The icon as a data URL, each byte percent-encoded.
file(READ ${SITE}/icon-32.png icon HEX)
string(REGEX REPLACE "(..)" "%\\1" icon "${icon}")
string(REPLACE "href=\"icon-32.png\"" "href=\"data:image/png,${icon}\"" page "${page}")
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${css}</style>" page "${page}")
string(REPLACE "<script src=\"mothership.js\"></script>" "<script>\n${module}</script>" page "${page}")
string(REPLACE "<script type=\"module\" src=\"page/main.js\"></script>" "<script type=\"module\">\n${js}</script>" page "${page}")
string(REPLACE "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n" "" page "${page}")
string(REPLACE "<script src=\"app.js\"></script>\n" "" page "${page}")
file(WRITE ${SITE}/mothership-offline.html "${page}")
