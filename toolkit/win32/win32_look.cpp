#include "toolkit/win32/win32_look.h"

#include <cstring>

namespace toolkit::win32 {
namespace {

// 8 pt at 96 dpi: the layout is in pixels and is not scaled.
constexpr int kDefaultPixelHeight = 11;

int CALLBACK FoundFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool HasFamily(const char* family) {
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(wanted.lfFaceName, family, LF_FACESIZE - 1);
  bool found = false;
  HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExA(dc, &wanted, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, dc);
  return found;
}

}  // namespace

const char* DefaultFontFamily() {
  static const char* const family = [] {
    for (const char* candidate : {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial"}) {
      if (HasFamily(candidate)) return candidate;
    }
    return "MS Shell Dlg";
  }();
  return family;
}

GdiCache::~GdiCache() {
  for (auto& [key, font] : fonts_) ::DeleteObject(font);
  for (auto& [key, brush] : brushes_) ::DeleteObject(brush);
}

HFONT GdiCache::FontFor(const TFont& font) {
  const int scale = font.Scale > 0 ? font.Scale : 1;
  HFONT& made = fonts_[{font.Bold, scale}];
  if (made == nullptr) {
    // "MS Sans Serif" is a bitmap font of a few sizes; a larger text takes
    // a scalable sans font so that it is as tall as asked.
    const char* family = DefaultFontFamily();
    if (scale > 1 && std::strcmp(family, "MS Sans Serif") == 0) family = "Microsoft Sans Serif";
    made = ::CreateFontA(-kDefaultPixelHeight * scale, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
                         FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, family);
  }
  return made;
}

HBRUSH GdiCache::BrushFor(TColor colour) {
  HBRUSH& made = brushes_[colour];
  if (made == nullptr) made = ::CreateSolidBrush(ToColorRef(colour));
  return made;
}

}  // namespace toolkit::win32
