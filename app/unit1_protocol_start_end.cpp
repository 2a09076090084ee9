// Start Protocol and End Protocol.
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/globals.h"
#include "app/port_choice.h"
#include "app/unit1.h"
#include "comm/comm.h"
#include "platform/clock.h"
#include "platform/date_format.h"
#include "platform/paths.h"

namespace app {

using namespace toolkit;

namespace {

const char* const BannerRule = "===================";

}  // namespace

void TForm1::StartBtnClick(TObject* Sender) {
  if (ConsumeSpaceKeyLatch()) return;

  // The date is read before the time, so a start at midnight can pair the
  // old date with a time just after it.
  const platform::LocalDateTime date = platform::Now();
  const platform::LocalDateTime time = platform::Now();
  const std::string stamp =
      platform::FormatYearMonthDay(date) + " " + platform::FormatHourMinuteSecond(time);

  LogFilePath = platform::ExecutableFolder() + "log.txt";
  std::string reason;
  if (!LogFile.Open(LogFilePath, &reason)) {
    // An installed console cannot write beside its executable: the log then
    // goes under the prefix, and the operator is told where it is.
    const std::string failedPath = LogFilePath;
    const std::string prefix = platform::Prefix();
    std::error_code ignored;
    std::filesystem::create_directories(prefix, ignored);
    LogFilePath = prefix + "/log.txt";
    std::string fallbackReason;
    if (LogFile.Open(LogFilePath, &fallbackReason)) {
      Memo1->Append("Traffic log is " + LogFilePath + " (" + failedPath + ": " + reason + ")");
    } else {
      Memo1->Append("Traffic log cannot be opened: " + failedPath + ": " + reason);
      LogFilePath = failedPath;
    }
  }
  LogFile.Write(std::string(BannerRule) + "\n" + stamp + "\n" + BannerRule + "\n");
  LogFile.Flush();

  // Half a reply left from the previous connection must not corrupt the
  // first reply of this one.
  ReplyAssembly.Reset();

  // A port or speed typed into its list is the one used; a text that names
  // none opens no port (never COM1 or 9600 in its place: the operator would
  // be dispensing on a device or at a rate he did not choose).
  const std::optional<int> baud =
      ChosenBaudIndex(ComboBox2->ItemIndex(), ComboBox2->Text(), ComboBox2->Items());
  Comm1 = new comm::TComm(this, {ComboBox1->ItemIndex(), baud.value_or(-1)});
  const std::optional<comm::TComPortNumber> port =
      ChosenPort(ComboBox1->ItemIndex(), ComboBox1->Text());
  if (port) Comm1->SetCommPort(*port);
  if (!Comm1->PortOpen()) {
    if (!port || !baud) {
      if (!port) Memo1->Append(NoPortLine(ComboBox1->Text()));
      if (!baud) Memo1->Append(NoBaudLine(ComboBox2->Text(), ComboBox2->Items()));
    } else {
      Comm1->SetPortOpen(true);
      if (!Comm1->PortOpen()) {
        // Everything goes on as if connected, but the operator learns why no
        // answer will come.
        // The device is named when it is another name than the port's (no
        // device may stand behind a COM number at all).
        const std::string path = Comm1->DevicePath();
        const bool named = !path.empty() && path != Comm1->DeviceName();
        Memo1->Append(Comm1->DeviceName() + (named ? " (" + path + ")" : "") +
                      " cannot be opened: " + Comm1->LastOpenError());
      }
    }
    Comm1->SetRThreshold(1);
    Comm1->OnReceiveData = [this](TObject* s) { Comm1ReceiveData(s); };
    comm::TComm* component = Comm1;
    Comm1->OnLineLost = [this, component](TObject*) {
      Memo1->Append(component->DeviceName() + " stopped working: " + component->LineLostReason());
    };
    // A held line is told once per stall; the frames asked for meanwhile are
    // logged and shown as ever, but do not reach the line.
    Comm1->OnOutputStalled = [this, component](TObject*) {
      Memo1->Append(component->DeviceName() +
                    " does not take output: frames are logged but not sent until it does");
    };
    Comm1->OnOutputResumed = [this, component](TObject*) {
      Memo1->Append(component->DeviceName() + " takes output again");
    };
    StatusBtnClick(Sender);
  }
  SetStartedState();
}

void TForm1::EndBtnClick(TObject* Sender) {
  if (ConsumeSpaceKeyLatch()) return;
  if (Comm1 != nullptr) Comm1->SetPortOpen(false);
  SetEndedState();
  SetCaption("");
  Memo1->Clear();
  Memo2->Clear();
  for (int n = 1; n <= 10; ++n) SetLamp(n, clAppWorkSpace);
  LogFile.Close();
  ComboBox1Change(Sender);
}

}  // namespace app
