// Where the real-port test finds its far side: "COM3" leads to a peer that
// answers every Status frame with a status reply (see pty_peer.h).
#pragma once

#include <string>

namespace real_port_test {

// Makes COM3 lead to the peer. Returns "" or why there is no peer.
std::string ConnectCom3();
void DisconnectCom3();

// COM3's line settings as another program leaves them, and as the next
// program finds them. Set and read with the system's own calls, not through
// this program's port layer, which puts back at close what it found at open.
struct LineSettings {
  unsigned rate = 9600;
  int byteSize = 8;
  int parity = 0;  // none, odd, even: the comm API's numbers
  bool twoStopBits = false;
  bool xonXoff = false;  // both ways
  bool ctsFlow = false;
  bool operator==(const LineSettings&) const = default;
};

// Each returns "" or why it could not.
std::string LeaveCom3(const LineSettings& settings);
std::string ReadCom3(LineSettings& settings);

}  // namespace real_port_test
