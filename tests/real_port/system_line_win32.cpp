// Windows under Wine: the test script runs the peer on the Linux side and maps
// COM3 to its pseudo-terminal before this program starts, and says so in
// RM460_COM3_PEER. On a Windows machine, set that variable once COM3 is wired
// to a device that answers the Status frame.
#include <windows.h>

#include "tests/real_port/line_under_test.h"
#include "tests/support/environment.h"

namespace real_port_test {
namespace {

class Win32Line final : public LineUnderTest {
 public:
  std::string Connect() override {
    if (!testing_support::Environment("RM460_COM3_PEER").empty()) return "";
    return "COM3 has no peer: scripts/test starts one and maps COM3 to it under Wine "
           "(RM460_COM3_PEER is not set)";
  }
  void Disconnect() override {}
  std::string Leave(const LineSettings& s) override {
    return WithPort(true, [&](::DCB& d) {
      d.BaudRate = s.rate;
      d.ByteSize = static_cast<BYTE>(s.byteSize);
      d.Parity = static_cast<BYTE>(s.parity);
      d.StopBits = s.twoStopBits ? TWOSTOPBITS : ONESTOPBIT;
      d.fOutxCtsFlow = s.ctsFlow ? 1 : 0;
      d.fRtsControl = s.ctsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
      d.fOutX = d.fInX = s.xonXoff ? 1 : 0;
    });
  }
  std::string Read(LineSettings& s) override {
    return WithPort(false, [&](::DCB& d) {
      s.rate = d.BaudRate;
      s.byteSize = d.ByteSize;
      s.parity = d.Parity;
      s.twoStopBits = d.StopBits == TWOSTOPBITS;
      s.ctsFlow = d.fOutxCtsFlow != 0;
      s.xonXoff = d.fOutX != 0 && d.fInX != 0;
    });
  }
  std::unique_ptr<platform::SerialBackend> OpenBackend() override {
    return platform::OpenSystemDevice("COM3");
  }
  bool AnswersInRealTime() const override { return true; }
  // The peer holds a pseudo-terminal, which has no modem lines.
  std::optional<ModemLines> Lines() const override { return std::nullopt; }

 private:
  // Runs `use` on the port's settings, opened with the system's own calls as
  // another program would.
  template <typename Use>
  static std::string WithPort(bool write, Use use) {
    ::HANDLE h = ::CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "COM3: error " + std::to_string(::GetLastError());
    ::DCB d{};
    d.DCBlength = sizeof d;
    std::string failure;
    if (::GetCommState(h, &d) == 0) {
      failure = "GetCommState: error " + std::to_string(::GetLastError());
    }
    if (failure.empty()) use(d);
    if (failure.empty() && write && ::SetCommState(h, &d) == 0) {
      failure = "SetCommState: error " + std::to_string(::GetLastError());
    }
    ::CloseHandle(h);
    return failure;
  }
};

}  // namespace

std::unique_ptr<LineUnderTest> SystemLine() {
  return std::make_unique<Win32Line>();
}

}  // namespace real_port_test
