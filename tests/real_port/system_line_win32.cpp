// Windows under Wine: the test script runs the peer on the Linux side and maps
// COM3 to its pseudo-terminal before this program starts, and says so in
// RM460_COM3_PEER. On a Windows machine, set that variable once COM3 is wired
// to a device that answers the Status frame.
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
  std::unique_ptr<platform::SerialBackend> OpenBackend() override {
    return platform::OpenSystemDevice("COM3");
  }
  bool AnswersInRealTime() const override { return true; }
  // The peer holds a pseudo-terminal, which has no modem lines.
  std::optional<ModemLines> Lines() const override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<LineUnderTest> SystemLine() {
  return std::make_unique<Win32Line>();
}

}  // namespace real_port_test
