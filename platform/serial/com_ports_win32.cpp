// Windows names its COM ports itself; there is nothing to map.
#include "platform/serial/com_ports.h"

namespace platform {

SerialRoots SystemSerialRoots() {
  return {};
}

std::vector<SerialDevice> PresentSerialDevices(const SerialRoots&) {
  return {};
}

std::vector<ComPortEntry> ComPortMap(const SerialRoots&) {
  return {};
}

}  // namespace platform
