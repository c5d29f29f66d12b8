// Text through SDL2_ttf, with the faces found through fontconfig. Needs no
// video: the simulator's snapshots use it too.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "runtime/text.h"

namespace ms {

class TtfText final : public TextRasterizer {
 public:
  // The panel's face is the first scalable font that has every character
  // the panel of this scene prints. Throws FontError.
  explicit TtfText(const Scene& scene);
  ~TtfText() override;
  TtfText(const TtfText&) = delete;
  TtfText& operator=(const TtfText&) = delete;

  const GlyphMask& Render(Surface face, double points, const std::string& text) override;

 private:
  struct FontFile {
    std::string file;
    int index = 0;
  };
  struct Handle;
  Handle* Font(Surface face, int points);

  FontFile card_, window_;
  std::map<std::pair<int, int>, Handle*> fonts_;
  std::map<std::tuple<int, int, std::string>, GlyphMask> masks_;
};

}  // namespace ms
