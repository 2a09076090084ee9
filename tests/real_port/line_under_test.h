// COM3 with a far side that answers every Status frame with a status reply,
// reached through one serial backend: the simulated port, or this system's
// real backend on a line whose far side is a peer program or thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/serial/serial_backend.h"

namespace real_port_test {

// COM3's line settings as another program leaves them, and as the next
// program finds them.
struct LineSettings {
  unsigned rate = 9600;
  int byteSize = 8;
  int parity = 0;  // none, odd, even: the comm API's numbers
  bool twoStopBits = false;
  bool xonXoff = false;  // both ways
  bool ctsFlow = false;
  bool operator==(const LineSettings&) const = default;
};

// The modem lines the near side drives, as the far side sees them.
struct ModemLines {
  bool dtr = false;
  bool rts = false;
};

class LineUnderTest {
 public:
  virtual ~LineUnderTest() = default;
  // Makes COM3 lead to the far side. Returns "" or why there is none.
  virtual std::string Connect() = 0;
  virtual void Disconnect() = 0;
  // COM3's settings as another program leaves them and the next one finds
  // them: set and read past this program's port layer, which puts back at
  // close what it found at open. Each returns "" or why it could not.
  virtual std::string Leave(const LineSettings& settings) = 0;
  virtual std::string Read(LineSettings& settings) = 0;
  // The backend that CreateFileA("COM3") would hand out, without a handle.
  virtual std::unique_ptr<platform::SerialBackend> OpenBackend() = 0;
  // A far side in another thread or process answers on the wall clock; the
  // simulated one answers in the test's virtual time.
  virtual bool AnswersInRealTime() const = 0;
  // Null where the far side cannot see the lines (a pseudo-terminal has none).
  virtual std::optional<ModemLines> Lines() const = 0;
};

// This system's backend: termios on a pseudo-terminal, or the Windows calls
// (under Wine, on a pseudo-terminal that the test script maps to COM3).
std::unique_ptr<LineUnderTest> SystemLine();
// The in-memory port with a far side in the same virtual time.
std::unique_ptr<LineUnderTest> SimulatedLine();

}  // namespace real_port_test
