/*
 * Draws the message box as pixels: DrawBox paints it one pixel per pixel, with the message, a
 * focused OK button and its label, then enlarges it by scale and scales the button rectangle to
 * match. DrawBoxOver places a scale-1 box under a caption bar in the middle of an existing frame.
 */
#include "draw/box.h"

#include <algorithm>

#include "form/texts.h"
#include "draw/scale.h"

namespace ms {

namespace {

constexpr int kWidth = 220, kHeight = 96;
// Centred near the bottom: left (220 - 75) / 2 = 72, top 96 - 23 - 16 = 57.
constexpr Rect kOk{(kWidth - 75) / 2, kHeight - 23 - 16, 75, 23};
// Warm greys: no picture of the game has them, so a test can tell the box from the game.
constexpr std::uint32_t kFace = 0xefeeea, kInk = 0x000000, kButton = 0xe0dfdb, kEdge = 0x0078d7;
// The caption bar of a box drawn over the frame, and its one-pixel frame around the box.
constexpr int kCaptionHeight = 20, kCaptionLeft = 8;
constexpr std::uint32_t kCaptionInk = 0xffffff;

// Mixes each 8-bit channel by alpha a with rounding: black under white at a = 128 gives (255 * 128
// + 127) / 255 = 128 per channel.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, unsigned a) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned u = (under >> shift) & 0xff, o = (over >> shift) & 0xff;
    out |= static_cast<std::uint32_t>((u * (255 - a) + o * a + 127) / 255) << shift;
  }
  return out;
}

// Does no clipping, so r must lie inside p.
void Fill(Picture& p, Rect r, std::uint32_t color) {
  for (int y = r.top; y < r.top + r.height; ++y) {
    std::fill_n(p.px.begin() + y * p.width + r.left, r.width, color);
  }
}

// Unlike Fill, clips each glyph pixel to the picture and blends by the glyph's alpha.
void Print(Picture& p, TextRasterizer& text, const std::string& s, int left, int top, std::uint32_t ink = kInk) {
  const GlyphMask& mask = text.Render(Surface::Form1, kBoxPoints, s);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const int px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
      std::uint32_t& dst = p.px[static_cast<size_t>(py * p.width + px)];
      dst = Blend(dst, ink, mask.alpha[static_cast<size_t>(y * mask.width + x)]);
    }
  }
}

}  // namespace

BoxPicture DrawBox(TextRasterizer& text, const std::string& message, int scale) {
  Picture one{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight, kFace)};
  Print(one, text, message, 24, 18);
  // The button has the focus: Return or Space presses it.
  Fill(one, kOk, kEdge);
  // Filling the edge colour first and then the face 2 pixels in leaves a 2-pixel focus ring.
  Fill(one, Rect{kOk.left + 2, kOk.top + 2, kOk.width - 4, kOk.height - 4}, kButton);
  const GlyphMask& ok = text.Render(Surface::Form1, kBoxPoints, kBoxButton);
  Print(one, text, kBoxButton, kOk.left + (kOk.width - ok.width) / 2, kOk.top + (kOk.height - ok.height) / 2);

  scale = std::max(scale, 1);
  BoxPicture box;
  box.picture = Picture{kWidth * scale, kHeight * scale, std::vector<std::uint32_t>(kWidth * kHeight * scale * scale)};
  EnlargeOnto(one, Rect{0, 0, kWidth, kHeight},
              scale, PixelTarget{box.picture.px.data(), box.picture.width, box.picture.height, box.picture.width});
  box.ok = Rect{kOk.left * scale, kOk.top * scale, kOk.width * scale, kOk.height * scale};
  return box;
}

Rect DrawBoxOver(Picture& frame, TextRasterizer& text, const std::string& caption, const std::string& message) {
  const BoxPicture box = DrawBox(text, message, 1);
  const Picture& inside = box.picture;
  // One pixel of frame on each side plus the caption: 222 x 118 for the 220 x 96 box, so in a 640
  // x 480 frame it sits at left 209, top 181.
  const int width = inside.width + 2, height = inside.height + kCaptionHeight + 2;
  const int left = (frame.width - width) / 2, top = (frame.height - height) / 2;
  // A frame too small for the box is not one the game draws; leave it alone.
  if (left < 0 || top < 0) return Rect{};
  Fill(frame, Rect{left, top, width, height}, kEdge);
  const GlyphMask& title = text.Render(Surface::Form1, kBoxPoints, caption);
  Print(frame, text, caption, left + kCaptionLeft, top + 1 + (kCaptionHeight - title.height) / 2, kCaptionInk);
  const int inside_left = left + 1, inside_top = top + 1 + kCaptionHeight;
  for (int y = 0; y < inside.height; ++y) {
    std::copy_n(inside.px.begin() + y * inside.width, inside.width,
                frame.px.begin() + (inside_top + y) * frame.width + inside_left);
  }
  // The button is moved from the box's own pixels to the frame's.
  return Rect{inside_left + box.ok.left, inside_top + box.ok.top, box.ok.width, box.ok.height};
}

}  // namespace ms
