/*
 * Finds two font files through fontconfig while being built: one for the panel's text, the first
 * scalable font leaning Japanese that has every visible character the scene's panel prints, and
 * one for the window's text, the named family with its sample. If either is absent it throws a
 * FontError that names the package to install. Fonts are opened on first use for each face and
 * whole point size and kept until destruction. Each string drawn is kept as an alpha mask keyed by
 * face, rounded size and text, so a repeat returns the same reference.
 */
#include "platform/sdl/ttf_text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace ms {

// Owned through fonts_: the destructor closes its font and deletes it.
struct TtfText::Handle {
  TTF_Font* font;
};

namespace {

// At 96 pixels per inch a 12-point size is 16 pixels to the em (12 × 96 / 72).
constexpr unsigned kDpi = 96;  // the layout's pixels per inch
constexpr const char* kWindowFamily = "DejaVu Sans";
constexpr const char* kWindowSample = "SCORE -0123456789";

// Stops at the first sequence FcUtf8ToUcs4 cannot decode, dropping the rest of the string; a
// three-byte character gives one code point.
std::vector<FcChar32> CodePoints(const std::string& utf8) {
  std::vector<FcChar32> out;
  const auto* s = reinterpret_cast<const FcChar8*>(utf8.data());
  int left = static_cast<int>(utf8.size());
  while (left > 0) {
    FcChar32 c = 0;
    const int used = FcUtf8ToUcs4(s, &c, left);
    if (used <= 0) break;
    s += used;
    left -= used;
    out.push_back(c);
  }
  return out;
}

// For the error message: {0x41, 0x3042} gives "U+0041 U+3042".
std::string Describe(const std::vector<FcChar32>& chars) {
  std::string out;
  for (FcChar32 c : chars) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// Fontconfig's candidates for a pattern, best first; the caller picks.
template <typename Pick>
bool Search(FcPattern* pat, Pick pick) {
  // Takes ownership of pat and destroys it on every path. Only scalable fonts are asked for, and
  // the config and default substitutions fill the pattern before sorting.
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // Untrimmed, so every font comes back in order of match; the loop stops at the first one pick
  // accepts.
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  bool found = false;
  if (set) {
    for (int n = 0; n < set->nfont && !found; ++n) found = pick(set->fonts[n]);
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  return found;
}

bool FileOf(FcPattern* font, std::string& file, int& index) {
  FcChar8* path = nullptr;
  FcBool scalable = FcFalse;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
  // A font that says nothing about scaling is accepted; a missing index means the first face in
  // the file.
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return false;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  file = reinterpret_cast<const char*>(path);
  return true;
}

std::vector<FcChar32> Missing(FcPattern* font, const std::vector<FcChar32>& chars) {
  std::vector<FcChar32> missing;
  FcCharSet* cs = nullptr;
  // A font with no character set counts as lacking every character.
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch) return chars;
  for (FcChar32 c : chars) {
    if (!FcCharSetHasChar(cs, c)) missing.push_back(c);
  }
  return missing;
}

}  // namespace

std::unique_ptr<TextRasterizer> MakeTextRasterizer(const Scene& scene) { return std::make_unique<TtfText>(scene); }

TtfText::TtfText(const Scene& scene) {
  if (!FcInit()) throw FontError("fontconfig could not be started; install the package fontconfig.");

  std::vector<FcChar32> chars;
  {
    std::set<FcChar32> unique;
    for (const TextRun& run : scene.panel_texts) {
      for (FcChar32 c : CodePoints(run.text)) {
        // Spaces and control characters need no glyph; the set drops repeats while chars keeps the
        // order they first appear.
        if (c > ' ' && unique.insert(c).second) chars.push_back(c);
      }
    }
  }
  // Starts as every character, so with no candidate at all the error names them all.
  std::vector<FcChar32> fewest_missing = chars;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcCharSet* cs = FcCharSetCreate();
  for (FcChar32 c : chars) FcCharSetAddChar(cs, c);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcCharSetDestroy(cs);
  // The language only sways the order of the sort; the character set decides.
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Keeps the shortest missing list seen for the message, and takes the first font that lacks
  // nothing and has a scalable file.
  const bool card_found = Search(pat, [&](FcPattern* font) {
    std::vector<FcChar32> missing = Missing(font, chars);
    if (missing.size() < fewest_missing.size()) fewest_missing = missing;
    return missing.empty() && FileOf(font, card_.file, card_.index);
  });
  if (!card_found) {
    throw FontError("no installed font has every character of the title card (" +
                    Describe(fewest_missing) +
                    " missing); install a Japanese font such as the package fonts-ipafont-gothic.");
  }

  const std::vector<FcChar32> sample = CodePoints(kWindowSample);
  // The family must match exactly: the sort also returns other families, which are passed over.
  const bool window_found =
      Search(FcNameParse(reinterpret_cast<const FcChar8*>(kWindowFamily)), [&](FcPattern* font) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return false;
        return std::string(reinterpret_cast<const char*>(family)) == kWindowFamily &&
               Missing(font, sample).empty() && FileOf(font, window_.file, window_.index);
      });
  if (!window_found) {
    throw FontError(std::string("the font ") + kWindowFamily +
                    " is not installed; install the package fonts-dejavu-core.");
  }

  if (TTF_Init() != 0) {
    throw FontError(std::string("the font renderer could not start: ") + TTF_GetError() + ".");
  }
  // Open them now, so that a font that cannot be read is reported before the window opens.
  for (const TextRun& run : scene.panel_texts) Font(Surface::jimen, static_cast<int>(std::lround(run.points)));
  Font(Surface::Form1, 8);
}

// Every cached font is closed before TTF_Quit.
TtfText::~TtfText() {
  for (auto& [key, handle] : fonts_) {
    TTF_CloseFont(handle->font);
    delete handle;
  }
  TTF_Quit();
}

TtfText::Handle* TtfText::Font(Surface face, int points) {
  const auto key = std::make_pair(static_cast<int>(face), points);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  // jimen draws with the panel's file, any other face with the window's.
  const FontFile& f = face == Surface::jimen ? card_ : window_;
  TTF_Font* font = TTF_OpenFontIndexDPI(f.file.c_str(), points, f.index, kDpi, kDpi);
  if (!font) {
    throw FontError("the font file " + f.file + " could not be read: " + TTF_GetError() + ".");
  }
  Handle* h = new Handle{font};
  fonts_.emplace(key, h);
  return h;
}

const GlyphMask& TtfText::Render(Surface face, double points, const std::string& text) {
  // lround takes 10.5 to 11 and 10.4 to 10, so sizes that round alike share one font and one mask.
  const int size = static_cast<int>(std::lround(points));
  const auto key = std::make_tuple(static_cast<int>(face), size, text);
  auto it = masks_.find(key);
  if (it != masks_.end()) return it->second;

  GlyphMask mask;
  // Empty text, or a render or conversion that fails, is cached as an empty mask of zero size.
  if (!text.empty()) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(Font(face, size)->font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (s) {
      // In ARGB8888 the top byte of each pixel is its alpha, which is all the mask keeps of the
      // white text.
      SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (argb) {
        mask.width = argb->w;
        mask.height = argb->h;
        mask.alpha.resize(static_cast<size_t>(argb->w * argb->h));
        for (int y = 0; y < argb->h; ++y) {
          const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
          for (int x = 0; x < argb->w; ++x) mask.alpha[static_cast<size_t>(y * argb->w + x)] = static_cast<std::uint8_t>(row[x] >> 24);
        }
        SDL_FreeSurface(argb);
      }
    }
  }
  // A std::map node does not move, so the returned reference stays valid while masks_ grows.
  return masks_.emplace(key, std::move(mask)).first->second;
}

}  // namespace ms
