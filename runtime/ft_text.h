// The one text rasterizer: FreeType and the two fonts built into the
// program, the same on every platform, so that every window, snapshot and
// test image has the same pixels.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "runtime/text.h"

namespace ms {

class FtText final : public TextRasterizer {
 public:
  // Throws FontError when the built-in title face lacks a character that
  // the panel of this scene prints.
  explicit FtText(const Scene& scene);
  ~FtText() override;
  FtText(const FtText&) = delete;
  FtText& operator=(const FtText&) = delete;

  const GlyphMask& Render(Surface face, double points, const std::string& text) override;

 private:
  struct Faces;
  std::unique_ptr<Faces> faces_;
  std::map<std::tuple<int, int, std::string>, GlyphMask> masks_;
};

}  // namespace ms
