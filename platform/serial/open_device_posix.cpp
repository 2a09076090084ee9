#include "platform/paths.h"
#include "platform/serial/com_name.h"
#include "platform/serial/serial_backend.h"
#include "platform/serial/serial_port_posix.h"

namespace platform {

std::unique_ptr<SerialBackend> OpenSystemDevice(const std::string& given) {
  // "\\.\COM3" is the Windows device namespace: here it names COM3.
  const std::string name = StripDeviceNamespace(given);
  const std::string device = ComPortDigits(name).empty() ? name : NormalizeDeviceName(name);
  return OpenPosixSerialPort(ResolveComDevice(device));
}

}  // namespace platform
