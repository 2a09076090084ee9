// Port names as the operator types them. Every place that tells a COM port
// from another device name asks here, so that all agree on what "COM12" is.
#pragma once

#include <string>

namespace platform {

// "\\.\COM3" -> "COM3": the Windows device namespace taken off; any other name
// as it stands.
std::string StripDeviceNamespace(const std::string& name);

// The digits of a COM port's name, without case: "COM3" and "com12" give "3"
// and "12"; any other name ("COMX", "LPT1", "/dev/ttyUSB0", "\\.\COM3")
// gives "".
std::string ComPortDigits(const std::string& name);

// "\\.\com3" -> "COM3"; any other name is returned upper-cased as it stands.
// The key of a device in the registry of comm_api.cpp.
std::string NormalizeDeviceName(const std::string& name);

}  // namespace platform
