// Writes the window icon as PNG files for the desktop and the web app, at
// 32 x 32 and at whole multiples of it, up to the 512 x 512 an installed web
// app asks for: make_icons DIR writes DIR/32x32/mothership.png and so on.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "sim/png_writer.h"
#include "draw/art.h"
#include "draw/scale.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons DIR\n");
    return 2;
  }
  const ms::Picture& icon = ms::IconPicture();
  for (int n : {1, 2, 4, 6, 8, 16}) {
    ms::Picture big{icon.width * n, icon.height * n, {}};
    big.px.resize(static_cast<size_t>(big.width * big.height));
    ms::EnlargeOnto(icon, ms::Rect{0, 0, icon.width, icon.height}, n,
                    ms::PixelTarget{big.px.data(), big.width, big.height, big.width});
    const std::string dir = std::string(argv[1]) + "/" + std::to_string(big.width) + "x" + std::to_string(big.height);
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    std::string error;
    if (!ms::WritePng(dir + "/mothership.png", big, error)) {
      std::fprintf(stderr, "make_icons: cannot write %s/mothership.png: %s\n", dir.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}
