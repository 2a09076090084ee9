// Program start on Windows with the native window: the paths, the message
// loop, the main window and its window on screen, then the loop until the
// window closes. The exit code is 0.
//
// For unattended runs (the package test), --start-protocol clicks "Start
// Protocol" once the window shows, and --quit-after MS closes the window
// after MS milliseconds.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/globals.h"
#include "app/unit1.h"
#include "toolkit/timer.h"
// Last: they bring in the system's header.
#include "toolkit/win32/win32_event_loop.h"
#include "toolkit/win32/win32_form_binding.h"

namespace {

bool HasOption(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

int IntOption(int argc, char** argv, const char* option, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  app::SetUpProgramPaths();
  toolkit::win32::Win32EventLoop loop;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<toolkit::win32::FormBinding> window;
  // One-shot timers of the unattended options, owned by the program.
  std::unique_ptr<toolkit::TTimer> startTimer;
  std::unique_ptr<toolkit::TTimer> quitTimer;
  loop.Dispatch([&] {
    form = std::make_unique<app::TForm1>(nullptr);
    form->Created();
    window = std::make_unique<toolkit::win32::FormBinding>(*form);
    window->Show();
    if (HasOption(argc, argv, "--start-protocol")) {
      startTimer = std::make_unique<toolkit::TTimer>(nullptr);
      startTimer->SetInterval(1);
      startTimer->OnTimer = [&](toolkit::TObject*) {
        startTimer->SetEnabled(false);
        form->StartBtn->Click();
      };
    }
    const int quitAfter = IntOption(argc, argv, "--quit-after", -1);
    if (quitAfter >= 0) {
      quitTimer = std::make_unique<toolkit::TTimer>(nullptr);
      quitTimer->SetInterval(static_cast<std::uint32_t>(quitAfter > 0 ? quitAfter : 1));
      quitTimer->OnTimer = [&](toolkit::TObject*) {
        quitTimer->SetEnabled(false);
        form->Close();
      };
    }
  });
  // A window that could not be made leaves nothing to run.
  if (window != nullptr) loop.Run();

  // The window goes before the form; the form's destruction handler runs
  // while its controls still exist.
  loop.Dispatch([&] {
    startTimer.reset();
    quitTimer.reset();
    window.reset();
    form.reset();
  });
  // An error shown where no window is left (at start-up, or as the window
  // went) stays until the operator has read it.
  loop.WaitForBoxes();
  return 0;
}
