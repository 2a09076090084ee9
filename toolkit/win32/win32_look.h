// How the controls look on Windows: the window's default font ("MS Sans
// Serif" 8 pt where the system has it), fonts in bold and larger sizes, and
// colours and brushes from the toolkit's colours.
#pragma once

#include <map>
#include <tuple>

#include "toolkit/colors.h"
#include "toolkit/control.h"
#include "toolkit/win32/windows_api.h"

namespace toolkit::win32 {

inline COLORREF ToColorRef(TColor c) {
  return RGB(Red(c), Green(c), Blue(c));
}

// The family of the default font: "MS Sans Serif" where the system has it,
// else the closest sans font it offers.
const char* DefaultFontFamily();

// Fonts and brushes made once and kept until the binding goes.
class GdiCache {
 public:
  GdiCache() = default;
  ~GdiCache();
  GdiCache(const GdiCache&) = delete;
  GdiCache& operator=(const GdiCache&) = delete;

  // The default font in the control's weight and scale.
  HFONT FontFor(const TFont& font);
  HBRUSH BrushFor(TColor colour);

 private:
  std::map<std::tuple<bool, int>, HFONT> fonts_;
  std::map<TColor, HBRUSH> brushes_;
};

}  // namespace toolkit::win32
