// Drives the running Windows console as an operator does, through window
// messages only: it finds the controls by their design names, clicks buttons
// (BM_CLICK), types characters (WM_CHAR), reads panes and captions
// (WM_GETTEXT) and the lamps' colours from the screen. Every check waits for
// its condition with a deadline. Prints one line per check; the exit code is
// the number of failed checks (2 = no console window at all).
//
//   rm460_wine_e2e_driver [--screenshot FILE.bmp]
//
// The console must have just started against a simulator with the DIP
// switches 1 and 10 ON and bills that take longer than three seconds each.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/win32/win32_form_binding.h"

namespace {

using toolkit::win32::DesignNameOf;

constexpr DWORD kDeadlineMs = 20000;
int failures = 0;

bool WaitFor(const std::function<bool()>& condition, DWORD deadlineMs = kDeadlineMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (::GetTickCount() - start > deadlineMs) return false;
    ::Sleep(50);
  }
}

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

std::string TextOf(HWND window) {
  // WM_GETTEXT reaches the console's thread, so that a pane's text is read
  // as the console shows it.
  const auto length = static_cast<int>(::SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const auto got = static_cast<int>(
      ::SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

struct Finder {
  std::string name;
  HWND found = nullptr;
};

BOOL CALLBACK FindByName(HWND window, LPARAM param) {
  auto* finder = reinterpret_cast<Finder*>(param);
  if (DesignNameOf(window) == finder->name) {
    finder->found = window;
    return FALSE;
  }
  return TRUE;
}

class Console {
 public:
  explicit Console(HWND window) : window_(window) {}
  HWND Window() const { return window_; }

  HWND Control(const std::string& name) const {
    Finder finder{name};
    ::EnumChildWindows(window_, FindByName, reinterpret_cast<LPARAM>(&finder));
    return finder.found;
  }
  std::string Text(const std::string& name) const { return TextOf(Control(name)); }
  bool Enabled(const std::string& name) const { return ::IsWindowEnabled(Control(name)) != 0; }

  // A press of the mouse on the button, as the operator clicks it.
  void Click(const std::string& name) const { ::PostMessageA(Control(name), BM_CLICK, 0, 0); }
  // A mouse click inside a pane.
  void ClickPane(const std::string& name) const {
    ::PostMessageA(Control(name), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::PostMessageA(Control(name), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  // Replaces the field's text by typing: all selected, then each character.
  void TypeInto(const std::string& name, const std::string& chars) const {
    HWND field = Control(name);
    ::SendMessageA(field, EM_SETSEL, 0, -1);
    for (char c : chars) ::PostMessageA(field, WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  bool PaneHasLine(const std::string& name, const std::string& line) const {
    const std::string text = "\r\n" + Text(name) + "\r\n";
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
  }
  // The colour the control shows in its middle, read from the screen.
  COLORREF ColourOf(const std::string& name) const {
    RECT r;
    ::GetWindowRect(Control(name), &r);
    HDC screen = ::GetDC(nullptr);
    const COLORREF colour = ::GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::ReleaseDC(nullptr, screen);
    return colour;
  }

 private:
  HWND window_;
};

struct BoxFinder {
  std::string title;
  std::vector<HWND> boxes;
};

BOOL CALLBACK FindBoxes(HWND window, LPARAM param) {
  auto* finder = reinterpret_cast<BoxFinder*>(param);
  if (::IsWindowVisible(window) && TextOf(window) == finder->title) {
    finder->boxes.push_back(window);
  }
  return TRUE;
}

std::vector<HWND> Boxes(const std::string& title) {
  BoxFinder finder{title, {}};
  ::EnumWindows(FindBoxes, reinterpret_cast<LPARAM>(&finder));
  return finder.boxes;
}

struct TipFinder {
  DWORD process;
  HWND shown = nullptr;
};

BOOL CALLBACK FindShownTip(HWND window, LPARAM param) {
  auto* finder = reinterpret_cast<TipFinder*>(param);
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == finder->process && ::IsWindowVisible(window) &&
      ::lstrcmpiA(name, "tooltips_class32") == 0) {
    finder->shown = window;
    return FALSE;
  }
  return TRUE;
}

// The console's tooltip that is shown now, or nullptr.
HWND ShownTip(HWND console) {
  TipFinder finder{0};
  ::GetWindowThreadProcessId(console, &finder.process);
  ::EnumWindows(FindShownTip, reinterpret_cast<LPARAM>(&finder));
  return finder.shown;
}

// The pointer moved onto the middle of a window and resting there.
void PointAt(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  ::SetCursorPos((r.left + r.right) / 2 - 1, (r.top + r.bottom) / 2);
  ::mouse_event(MOUSEEVENTF_MOVE, 1, 0, 0, 0);
}

// The text of a box: its static children's texts.
std::string BoxText(HWND box) {
  std::string text;
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    ::GetClassNameA(child, cls, sizeof cls);
    if (std::strcmp(cls, "Static") == 0) text += TextOf(child);
  }
  return text;
}

// The console's window on the screen as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const char* path) {
  RECT r;
  ::GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  bool ok = false;
  if (std::FILE* out = std::fopen(path, "wb")) {
    ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
         std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
         std::fwrite(bits, imageBytes, 1, out) == 1;
    ok = std::fclose(out) == 0 && ok;
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* screenshot = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
  }

  HWND window = nullptr;
  WaitFor([&] { return (window = ::FindWindowA("RM460Form", nullptr)) != nullptr; });
  if (window == nullptr) {
    std::printf("FAILED: no console window appeared\n");
    return 2;
  }
  Console c(window);

  // --- the window as it opens ---
  Check(WaitFor([&] { return ::IsWindowVisible(window) != 0; }), "the window is shown");
  Check(TextOf(window) == "RM460 v1.8", "the title is \"RM460 v1.8\"");
  bool allThere = true;
  for (const char* name :
       {"StartBtn", "EndBtn",    "DipBtn",    "OutBtn", "OutBtnStep", "Exitbtn",  "StatusBtn",
        "Button1",  "Button2",   "BtnTest",   "Memo1",  "Memo2",      "Memo4",    "EdiOutBill",
        "Edit1",    "ComboBox1", "ComboBox2", "D1",     "D10",        "lblMOTOR", "Debug"}) {
    if (c.Control(name) == nullptr) {
      std::printf("  missing control %s\n", name);
      allThere = false;
    }
  }
  Check(allThere, "every control is there under its design name");
  Check(c.Text("StartBtn") == "Start Protocol" && c.Enabled("StartBtn") && !c.Enabled("EndBtn") &&
            !c.Enabled("OutBtn"),
        "only Start Protocol of the two is enabled, the commands are not");
  Check(c.Text("ComboBox1") == "COM1" && c.Text("ComboBox2") == "9600", "COM1 at 9600 chosen");

  // --- the port list's tip: the pointer resting over its text ---
  HWND portField = ::FindWindowExA(c.Control("ComboBox1"), nullptr, "Edit", nullptr);
  Check(portField != nullptr, "the port list has an edit field");
  Check(ShownTip(window) == nullptr, "no tip shown before the pointer comes");
  // A hand on the mouse is never quite still: the pointer is nudged again
  // every second and a half (longer than the tip waits for a rest), as a
  // single move can come before the tip control times the rest on a busy
  // machine.
  PointAt(portField);
  HWND tip = nullptr;
  DWORD nudgedAt = ::GetTickCount();
  Check(WaitFor(
            [&] {
              if ((tip = ShownTip(window)) != nullptr) return true;
              if (::GetTickCount() - nudgedAt >= 1500) {
                PointAt(portField);
                nudgedAt = ::GetTickCount();
              }
              return false;
            },
            8000),
        "a tip shows over the port list");
  if (tip != nullptr) {
    const std::string text = TextOf(tip);
    Check(text == "COM1", "the port list's tip reads \"COM1\" (it reads \"" + text + "\")");
  }
  PointAt(c.Control("Memo4"));
  Check(WaitFor([&] { return ShownTip(window) == nullptr; }, 5000),
        "the tip goes when the pointer leaves the list");

  // --- Start Protocol: the Status frame goes out, the dispenser answers ---
  c.Click("StartBtn");
  Check(WaitFor([&] { return c.PaneHasLine("Memo4", "Tx : 02 30 30 53 30 30 30 30 75 03 "); }),
        "Start Protocol sends the Status frame");
  Check(WaitFor([&] { return c.PaneHasLine("Memo1", "Ready..."); }), "\"Ready...\" in Memo1");
  Check(
      WaitFor([&] { return c.Enabled("OutBtn") && c.Enabled("EndBtn") && !c.Enabled("StartBtn"); }),
      "the commands are enabled, Start Protocol is not");
  Check(WaitFor([&] { return TextOf(window) == "RM460 1.80"; }),
        "the version reply is the title: \"RM460 1.80\"");

  // --- Out Bill with a typed count ---
  c.TypeInto("EdiOutBill", "2x");  // the letter is swallowed by the digit filter
  Check(WaitFor([&] { return c.Text("EdiOutBill") == "2"; }), "the count field takes \"2\" only");
  c.Click("OutBtn");
  Check(WaitFor([&] { return c.PaneHasLine("Memo4", "Tx : 02 30 30 42 30 30 30 32 66 03 "); }),
        "Out Bill sends the count 0002");
  Check(WaitFor([&] { return c.PaneHasLine("Memo1", ">> OutBill = 2"); }),
        "the answer \">> OutBill = 2\" shows");

  // --- the DIP lamps ---
  const COLORREF grey = c.ColourOf("D1");
  c.Click("DipBtn");
  Check(WaitFor([&] {
          return c.ColourOf("D1") == RGB(255, 0, 0) && c.ColourOf("D10") == RGB(255, 0, 0) &&
                 c.ColourOf("D2") == RGB(0, 0, 0) && c.ColourOf("D9") == RGB(0, 0, 0);
        }),
        "DIP lamps: 1 and 10 red (ON), 2 to 9 black (OFF)");
  if (screenshot != nullptr) Check(SaveScreenshot(window, screenshot), "screenshot saved");

  // --- single bills too slow for the three-second timeout ---
  c.ClickPane("Memo1");
  Check(WaitFor([&] { return c.Text("Memo1").empty(); }), "a click empties Memo1");
  c.Click("OutBtnStep");
  std::vector<HWND> boxes;
  Check(WaitFor([&] { return !(boxes = Boxes("Time Out")).empty(); }), "a \"Time Out\" box opens");
  Check(!boxes.empty() && BoxText(boxes[0]) == "2 bills does not out",
        "its text is \"2 bills does not out\"");
  // The box holds nothing up: the late count reply is still shown and
  // carries the run on to the next bill.
  Check(WaitFor([&] { return c.PaneHasLine("Memo1", "1"); }),
        "replies are still shown while the box stands (\"1\" bill to go)");
  Check(!Boxes("Time Out").empty() && !::IsWindowEnabled(window),
        "the box is still open and the window waits for it");
  // The second bill times out too; then every box is closed with OK.
  Check(WaitFor([&] { return Boxes("Time Out").size() >= 2; }), "a second box for the next bill");
  WaitFor([&] {
    for (HWND box : Boxes("Time Out")) ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return Boxes("Time Out").empty() && ::IsWindowEnabled(window);
  });
  Check(Boxes("Time Out").empty() && ::IsWindowEnabled(window), "OK closes the boxes");

  // --- End Protocol resets the window ---
  c.Click("EndBtn");
  Check(WaitFor([&] {
          return TextOf(window).empty() && c.Text("Memo1").empty() && c.Text("Memo2").empty();
        }),
        "End Protocol empties the title, Memo1 and Memo2");
  Check(WaitFor([&] { return c.ColourOf("D1") == grey && c.ColourOf("D10") == grey; }),
        "the lamps are grey again");
  Check(c.Enabled("StartBtn") && !c.Enabled("EndBtn") && !c.Enabled("OutBtn"),
        "Start Protocol is enabled again, the commands are not");
  Check(!c.Text("Memo4").empty(), "Memo4 keeps the traffic");

  // --- Exit ---
  c.Click("Exitbtn");
  Check(WaitFor([&] { return !::IsWindow(window); }), "Exit closes the window");

  std::printf("%d check(s) failed\n", failures);
  return failures;
}
