// The simulated port under COM3, with a far side that answers as the peer
// programs do, a frame's time later on the virtual clock.
#include <vector>

#include "platform/serial/simulated_port.h"
#include "tests/real_port/line_under_test.h"
#include "tests/real_port/status_exchange.h"

namespace real_port_test {
namespace {

// Ten bytes at 19200 baud take about 5 ms.
constexpr std::uint64_t kReplyDelayMs = 5;

// A far side that answers only Status frames: every other complete frame, hold frames included,
// gets nothing back.
class StatusAnswerer final : public platform::FarSide {
 public:
  void Received(platform::SimulatedPort& port, const std::vector<platform::BYTE>& bytes,
                std::uint64_t nowMs) override {
    for (platform::BYTE b : bytes) {
      // listener_ keeps its place between calls, so a frame that reaches this far side one byte
      // per call is still assembled.
      if (!listener_.Take(b) || listener_.Frame() != StatusFrame()) continue;
      const protocol::CommandFrame reply = StatusReply();
      // The reply is due kReplyDelayMs after the bytes arrived, so a Status heard at 1000 ms
      // becomes readable at 1005 ms.
      port.Deliver(std::vector<platform::BYTE>(reply.begin(), reply.end()), nowMs + kReplyDelayMs);
    }
  }

 private:
  FrameListener listener_;
};

class SimulatedLineImpl final : public LineUnderTest {
 public:
  // Attaches the answerer, then gives the port the name COM3; the empty string means no failure.
  std::string Connect() override {
    port_->Attach(&answerer_);
    port_->RegisterAs("COM3");
    return "";
  }
  void Disconnect() override { port_->Unregister(); }
  // Starts from the port's current DCB, so fields that LineSettings does not cover keep their
  // values; CTS flow also turns on RTS handshaking, and XON/XOFF sets both directions.
  std::string Leave(const LineSettings& s) override {
    platform::DCB d = port_->State();
    d.BaudRate = s.rate;
    d.ByteSize = static_cast<platform::BYTE>(s.byteSize);
    d.Parity = static_cast<platform::BYTE>(s.parity);
    d.StopBits = s.twoStopBits ? platform::TWOSTOPBITS : platform::ONESTOPBIT;
    d.fOutxCtsFlow = s.ctsFlow ? 1 : 0;
    d.fRtsControl = s.ctsFlow ? platform::RTS_CONTROL_HANDSHAKE : platform::RTS_CONTROL_ENABLE;
    d.fOutX = d.fInX = s.xonXoff ? 1 : 0;
    port_->LeaveState(d);
    return "";
  }
  // xonXoff reads back true only when both directions are on, and any stop-bit value but
  // TWOSTOPBITS reads as one.
  std::string Read(LineSettings& s) override {
    const platform::DCB& d = port_->State();
    s.rate = d.BaudRate;
    s.byteSize = d.ByteSize;
    s.parity = d.Parity;
    s.twoStopBits = d.StopBits == platform::TWOSTOPBITS;
    s.ctsFlow = d.fOutxCtsFlow != 0;
    s.xonXoff = d.fOutX != 0 && d.fInX != 0;
    return "";
  }
  std::unique_ptr<platform::SerialBackend> OpenBackend() override { return port_->Open(); }
  bool AnswersInRealTime() const override { return false; }
  // Unlike the system lines, the simulated port reports its DTR and RTS.
  std::optional<ModemLines> Lines() const override {
    return ModemLines{port_->Dtr(), port_->Rts()};
  }

 private:
  std::shared_ptr<platform::SimulatedPort> port_ = platform::SimulatedPort::Create();
  StatusAnswerer answerer_;
};

}  // namespace

std::unique_ptr<LineUnderTest> SimulatedLine() {
  return std::make_unique<SimulatedLineImpl>();
}

}  // namespace real_port_test
