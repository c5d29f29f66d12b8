/*
 * Turns the text pixel maps compiled in through kArtSources into Pictures: ParsePicture reads one
 * map, BuiltIn finds and parses a map by name, and PictureOf and IconPicture keep the results in
 * function-local statics built on first use. Any missing or malformed built-in map ends the
 * program through BrokenBuild.
 */
#include "draw/art.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "art_data.h"  // generated from art/*.txt at build time
#include "draw/scene.h"

namespace ms {

namespace {

[[noreturn]] void BrokenBuild(const std::string& sentence) {
  std::fprintf(stderr, "mothership: %s; the program was built from broken art, so rebuild it from a tree whose tests pass.\n",
               sentence.c_str());
  std::abort();
}

// Parses on every call; the callers keep the result in statics, so each picture is parsed once.
Picture BuiltIn(const std::string& name) {
  for (const ArtSource& a : kArtSources) {
    if (name != a.name) continue;
    Picture pic;
    std::string error;
    if (!ParsePicture(name, a.text, pic, error)) BrokenBuild(error);
    return pic;
  }
  BrokenBuild("no picture named " + name + " is built in");
}

}  // namespace

bool ParsePicture(const std::string& name, const std::string& text, Picture& pic, std::string& error) {
  pic = Picture{};
  int number = 0;
  const auto Fail = [&](int line, const std::string& what) {
    error = "art/" + name + ".txt line " + std::to_string(line) + ": " + what;
    return false;
  };
  std::map<char, std::uint32_t> palette;
  std::istringstream in(text);
  std::string line;
  bool in_pixels = false;
  int row = 0;
  // number counts every line from 1 for error messages; a trailing carriage return is dropped so
  // maps with Windows line ends read the same.
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_pixels) {
      // Once height rows are read only blank lines may follow; inside the pixel block a # line is
      // a row, not a comment.
      if (row == pic.height) {
        if (line.empty()) continue;
        return Fail(number, "more rows than the size says");
      }
      if (static_cast<int>(line.size()) != pic.width) {
        return Fail(number, "row is " + std::to_string(line.size()) + " wide, not " +
                               std::to_string(pic.width));
      }
      for (int x = 0; x < pic.width; ++x) {
        auto it = palette.find(line[static_cast<size_t>(x)]);
        if (it == palette.end()) return Fail(number, std::string("no colour for '") + line[static_cast<size_t>(x)] + "'");
        pic.px[static_cast<size_t>(row * pic.width + x)] = it->second;
      }
      ++row;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "size") {
      if (!(words >> pic.width >> pic.height) || pic.width <= 0 || pic.height <= 0) {
        return Fail(number, "size needs a width and a height");
      }
      pic.px.assign(static_cast<size_t>(pic.width * pic.height), 0);
    } else if (word == "color") {
      std::string key;
      int r = -1, g = -1, b = -1;
      if (!(words >> key >> r >> g >> b) || key.size() != 1 || r < 0 || r > 255 || g < 0 ||
          g > 255 || b < 0 || b > 255) {
        return Fail(number, "color needs one character and three values 0 to 255");
      }
      // Packed as 0xRRGGBB: 255 128 0 becomes 0xff8000. A character given twice keeps its last
      // colour.
      palette[key[0]] = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    } else if (word == "pixels") {
      // width stays 0 until a valid size line, because pic was reset at the start.
      if (pic.width == 0) return Fail(number, "pixels before size");
      in_pixels = true;
    } else {
      return Fail(number, "unknown word '" + word + "'");
    }
  }
  // A map that never reaches pixels, or ends short of height rows, fails here.
  if (!in_pixels || row != pic.height) return Fail(number, "fewer rows than the size says");
  return true;
}

const Picture& PictureOf(Control c) {
  static const std::array<Picture, kControlCount> pictures = [] {
    std::array<Picture, kControlCount> all;
    for (const ControlInfo& info : kControls) {
      // The panel's slot is skipped and stays an empty Picture; every other picture must match its
      // control's size exactly.
      if (info.id == Control::jimen) continue;
      Picture p = BuiltIn(info.name);
      if (p.width != info.width || p.height != info.height) {
        BrokenBuild(std::string("art/") + info.name + ".txt is not " + std::to_string(info.width) + " x " +
                    std::to_string(info.height));
      }
      all[static_cast<size_t>(info.id)] = std::move(p);
    }
    return all;
  }();
  return pictures[static_cast<size_t>(c)];
}

const Picture& IconPicture() {
  static const Picture icon = BuiltIn("icon");
  return icon;
}

}  // namespace ms
