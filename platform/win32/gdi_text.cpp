// Text through GDI, into a DIB section, as coverage masks for the
// compositor. Needs no window: the simulator's snapshots use it too.
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/text.h"
#include "platform/win32/wide.h"

namespace ms {

namespace {

constexpr int kDpi = 96;  // the layout's pixels per inch
// The title card asks for the Japanese character set. These are the faces
// tried first, the system's Japanese UI fonts old and new; then every other
// scalable face of that set, in the system's order.
constexpr const wchar_t* kCardFaces[] = {L"Yu Gothic UI", L"Meiryo UI", L"MS UI Gothic", L"MS Gothic", L"IPAGothic"};
// The score: a Latin UI font, Tahoma where there is one.
constexpr const wchar_t* kWindowFaces[] = {L"Tahoma", L"Segoe UI", L"Microsoft Sans Serif", L"Arial", L"DejaVu Sans"};
constexpr const wchar_t* kWindowSample = L"SCORE -0123456789";

int CALLBACK AddFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM faces) {
  if ((type & TRUETYPE_FONTTYPE) && lf->lfFaceName[0] != L'@') {  // '@': the same face set vertically
    reinterpret_cast<std::vector<std::wstring>*>(faces)->push_back(lf->lfFaceName);
  }
  return 1;
}

// Every scalable face that has this character set, in the system's order.
std::vector<std::wstring> Installed(HDC dc, BYTE charset) {
  std::vector<std::wstring> faces;
  LOGFONTW lf{};
  lf.lfCharSet = charset;
  EnumFontFamiliesExW(dc, &lf, &AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  return faces;
}

std::string Describe(const std::vector<wchar_t>& chars) {
  std::string out;
  for (wchar_t c : chars) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

class GdiText final : public TextRasterizer {
 public:
  explicit GdiText(const Scene& scene);
  ~GdiText() override;
  GdiText(const GdiText&) = delete;
  GdiText& operator=(const GdiText&) = delete;

  const GlyphMask& Render(Surface face, double points, const std::string& text) override;

 private:
  HFONT Font(Surface face, int points);
  // The characters of `chars` that the font selected into dc_ has no glyph for.
  std::vector<wchar_t> Missing(const std::wstring& chars);

  // The first face, of the candidates, that has every one of `chars`; empty
  // if none has, with the characters missing from the best in `missing`.
  std::wstring Choose(const std::vector<std::wstring>& faces, BYTE charset, const std::wstring& chars,
                      std::vector<wchar_t>& missing);

  HDC dc_ = nullptr;
  std::wstring card_face_, window_face_;
  std::map<std::pair<int, int>, HFONT> fonts_;
  std::map<std::tuple<int, int, std::string>, GlyphMask> masks_;
};

GdiText::GdiText(const Scene& scene) {
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) throw FontError("no drawing context could be made for text; restart the program.");

  std::wstring chars;
  std::set<wchar_t> unique;
  for (const TextRun& run : scene.panel_texts) {
    for (wchar_t c : Wide(run.text)) {
      if (c > L' ' && unique.insert(c).second) chars.push_back(c);
    }
  }
  std::vector<wchar_t> missing(chars.begin(), chars.end());
  // The preferred faces first; the list of all only when none of them will do.
  card_face_ = Choose({std::begin(kCardFaces), std::end(kCardFaces)}, SHIFTJIS_CHARSET, chars, missing);
  if (card_face_.empty()) card_face_ = Choose(Installed(dc_, SHIFTJIS_CHARSET), SHIFTJIS_CHARSET, chars, missing);
  if (card_face_.empty()) {
    throw FontError("no installed font has every character of the title card (" + Describe(missing) +
                    " missing); add the Japanese Supplemental Fonts in Settings, Apps, Optional features.");
  }
  window_face_ = Choose({std::begin(kWindowFaces), std::end(kWindowFaces)}, ANSI_CHARSET, kWindowSample, missing);
  if (window_face_.empty()) window_face_ = Choose(Installed(dc_, ANSI_CHARSET), ANSI_CHARSET, kWindowSample, missing);
  if (window_face_.empty()) {
    throw FontError("no installed font has the digits of the score; repair the Windows fonts with sfc /scannow.");
  }
  // The rest now, so that a font that cannot be made is reported before the window opens.
  for (const TextRun& run : scene.panel_texts) Font(Surface::jimen, static_cast<int>(std::lround(run.points)));
}

GdiText::~GdiText() {
  if (dc_) DeleteDC(dc_);  // releases the selected font
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

std::wstring GdiText::Choose(const std::vector<std::wstring>& faces, BYTE charset, const std::wstring& chars,
                            std::vector<wchar_t>& missing) {
  for (const std::wstring& face : faces) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) continue;
    HGDIOBJ old = SelectObject(dc_, font);
    // The mapper answers a face it lacks with another; take only the face itself.
    wchar_t got[LF_FACESIZE] = {};
    GetTextFaceW(dc_, LF_FACESIZE, got);
    std::vector<wchar_t> lacking = Missing(chars);
    SelectObject(dc_, old);
    DeleteObject(font);
    if (_wcsicmp(got, face.c_str()) != 0) continue;
    if (lacking.empty()) return face;
    if (lacking.size() < missing.size()) missing = lacking;
  }
  return std::wstring();
}

std::vector<wchar_t> GdiText::Missing(const std::wstring& chars) {
  std::vector<WORD> glyphs(chars.size() + 1);
  std::vector<wchar_t> missing;
  if (GetGlyphIndicesW(dc_, chars.c_str(), static_cast<int>(chars.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    return std::vector<wchar_t>(chars.begin(), chars.end());
  }
  for (size_t n = 0; n < chars.size(); ++n) {
    if (glyphs[n] == 0xFFFF) missing.push_back(chars[n]);
  }
  return missing;
}

HFONT GdiText::Font(Surface face, int points) {
  const auto key = std::make_pair(static_cast<int>(face), points);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(points, kDpi, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = face == Surface::jimen ? SHIFTJIS_CHARSET : ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;  // scalable faces only
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;      // grey coverage, not the screen's colour fringes
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  wcsncpy(lf.lfFaceName, face == Surface::jimen ? card_face_.c_str() : window_face_.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) throw FontError("a " + std::to_string(points) + " pt font could not be made; restart the program.");
  fonts_.emplace(key, font);
  return font;
}

const GlyphMask& GdiText::Render(Surface face, double points, const std::string& text) {
  const int size = static_cast<int>(std::lround(points));
  const auto key = std::make_tuple(static_cast<int>(face), size, text);
  auto it = masks_.find(key);
  if (it != masks_.end()) return it->second;

  GlyphMask mask;
  const std::wstring wide = Wide(text);
  if (!wide.empty()) {
    SelectObject(dc_, Font(face, size));
    SIZE extent{};
    TEXTMETRICW tm{};
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent);
    GetTextMetricsW(dc_, &tm);
    // Room for an italic or a glyph that reaches past its advance.
    const int width = extent.cx + tm.tmOverhang + tm.tmAveCharWidth / 2;
    const int height = std::max<int>(extent.cy, tm.tmHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = width > 0 && height > 0 ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (dib && bits) {
      HGDIOBJ old = SelectObject(dc_, dib);
      SetBkMode(dc_, TRANSPARENT);
      SetTextColor(dc_, 0x00FFFFFF);  // white, as a COLORREF
      SetTextAlign(dc_, TA_TOP | TA_LEFT);
      TextOutW(dc_, 0, 0, wide.c_str(), static_cast<int>(wide.size()));
      GdiFlush();
      const auto* px = static_cast<const std::uint32_t*>(bits);
      // Trim the spare columns on the right that nothing was drawn in.
      int used = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = width - 1; x >= used; --x) {
          if (px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF) {
            used = x + 1;
            break;
          }
        }
      }
      used = std::max(used, static_cast<int>(extent.cx));
      mask.width = std::min(used, width);
      mask.height = height;
      mask.alpha.resize(static_cast<size_t>(mask.width) * static_cast<size_t>(height));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
          const std::uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
          // White on black: any channel is the coverage; take the brightest.
          const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          mask.alpha[static_cast<size_t>(y) * static_cast<size_t>(mask.width) + static_cast<size_t>(x)] =
              static_cast<std::uint8_t>(std::max({r, g, b}));
        }
      }
      SelectObject(dc_, old);
    }
    if (dib) DeleteObject(dib);
  }
  return masks_.emplace(key, std::move(mask)).first->second;
}

}  // namespace

std::unique_ptr<TextRasterizer> MakeTextRasterizer(const Scene& scene) { return std::make_unique<GdiText>(scene); }

}  // namespace ms
