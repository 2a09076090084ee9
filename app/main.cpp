// Program start: the paths, the application object, the main window and its
// window on screen, then the event loop until the window closes.
//
// For the manual's pictures, --screenshot FILE (or RM460_SCREENSHOT=FILE)
// saves the window as a PNG after --screenshot-delay MS (or
// RM460_SCREENSHOT_DELAY; 500 by default) and closes it. For unattended
// runs (the demo on a virtual display, the package test), --start-protocol
// clicks "Start Protocol" once the window shows, and --quit-after MS closes
// the window after MS milliseconds. For the benchmarks, RM460_TRACE=FILE
// traces the window's first expose and every Memo1 line as it
// reaches the screen (toolkit/qt/trace.h).
//
// --list-ports prints which device each COM number stands for and exits; it
// needs no display, so it is handled before the application object exists.
#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>

#include "app/globals.h"
#include "app/unit1.h"
#include "platform/serial/com_ports.h"
#include "toolkit/qt/caret_rest.h"
#include "toolkit/qt/qt_event_loop.h"
#include "toolkit/qt/qt_form_binding.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/trace.h"

namespace {

struct ScreenshotRequest {
  QString file;
  int delayMs = 500;
};

ScreenshotRequest ScreenshotWanted(const QStringList& args) {
  ScreenshotRequest request;
  request.file = qEnvironmentVariable("RM460_SCREENSHOT");
  bool ok = false;
  const int envDelay = qEnvironmentVariableIntValue("RM460_SCREENSHOT_DELAY", &ok);
  if (ok) request.delayMs = envDelay;
  for (qsizetype i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--screenshot") request.file = args[i + 1];
    if (args[i] == "--screenshot-delay") request.delayMs = args[i + 1].toInt();
  }
  return request;
}

void ScheduleScreenshot(const ScreenshotRequest& request, QWidget* window, app::TForm1* form) {
  QTimer::singleShot(request.delayMs, window, [request, window, form] {
    toolkit::Application().Dispatch([&] {
      if (!window->grab().save(request.file, "PNG")) {
        std::fprintf(stderr, "rm460-console: cannot write %s\n", qPrintable(request.file));
      }
      form->Close();
    });
  });
}

bool HasOption(const QStringList& args, const char* option) {
  return args.contains(option);
}

int IntOption(const QStringList& args, const char* option, int fallback) {
  const qsizetype at = args.indexOf(option);
  return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

// Runs an action once the window is on the screen (its first expose), or
// after two seconds if no expose comes (a window started minimised), as a
// technician would click: Start Protocol blocks for a frame's pauses, which
// should not hold up the first paint.
class AfterFirstExpose : public QObject {
 public:
  AfterFirstExpose(QWidget& window, std::function<void()> action) : action_(std::move(action)) {
    window.winId();  // the native window, so that its expose can be watched
    if (QWindow* handle = window.windowHandle()) handle->installEventFilter(this);
    QTimer::singleShot(2000, this, [this] { Run(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      // After the expose has been handled and painted.
      QTimer::singleShot(0, this, [this] { Run(); });
    }
    return false;
  }

 private:
  void Run() {
    if (!action_) return;
    std::function<void()> action = std::move(action_);
    action_ = nullptr;
    action();
  }
  std::function<void()> action_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list-ports") == 0) {
      const std::string map =
          platform::FormatComPortMap(platform::ComPortMap(platform::SystemSerialRoots()));
      std::fputs(map.c_str(), stdout);
      return 0;
    }
  }
  // The layout is in pixels and is not scaled to the screen's resolution.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
  app::SetUpProgramPaths();
  QApplication qtApp(argc, argv);
  // One look everywhere, whatever the desktop's theme: light, grey faces.
  QApplication::setStyle("Fusion");
  QApplication::setPalette(QApplication::style()->standardPalette());
  // The style keeps a drawn copy of every button face, frame and list box it
  // has painted, most of a megabyte for this window, to repaint them faster.
  // They are drawn the same without it, and this window seldom repaints them.
  QPixmapCache::setCacheLimit(0);

  toolkit::qt::QtEventLoop loop;
  const toolkit::qt::CaretRest caretRest;
  const std::unique_ptr<toolkit::qt::Trace> trace = toolkit::qt::Trace::FromEnvironment();
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<toolkit::qt::FormBinding> window;
  std::unique_ptr<AfterFirstExpose> startProtocol;
  loop.Dispatch([&] {
    form = std::make_unique<app::TForm1>(nullptr);
    form->Created();
    window = std::make_unique<toolkit::qt::FormBinding>(*form);
    loop.SetMainWindow(window->Window());
    if (trace) {
      trace->WatchWindow(*window->Window());
      // A line is traced when it reaches the widget, not when it is made.
      window->OnLineShown = [&trace, &form](const toolkit::TControl& pane, const QString& line) {
        if (&pane == form->Memo1) trace->Line(toolkit::qt::ToStdString(line));
      };
    }
    window->Show();
    const ScreenshotRequest screenshot = ScreenshotWanted(QApplication::arguments());
    const QStringList args = QApplication::arguments();
    if (HasOption(args, "--start-protocol")) {
      startProtocol = std::make_unique<AfterFirstExpose>(*window->Window(), [&form] {
        toolkit::Application().Dispatch([&] { form->StartBtn->Click(); });
      });
    }
    const int quitAfter = IntOption(args, "--quit-after", -1);
    if (quitAfter >= 0) {
      QTimer::singleShot(quitAfter, window->Window(),
                         [&form] { toolkit::Application().Dispatch([&] { form->Close(); }); });
    }
    if (!screenshot.file.isEmpty()) ScheduleScreenshot(screenshot, window->Window(), form.get());
  });
  // A window that could not be made leaves nothing to run.
  if (window != nullptr) loop.Run();

  // The window goes before the form; the form's destruction handler runs
  // while its controls still exist.
  loop.Dispatch([&] {
    startProtocol.reset();
    window.reset();
    form.reset();
  });
  return 0;
}
