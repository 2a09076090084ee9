// Which device each COM number stands for. On Linux a link
// $RM460_PREFIX/dosdevices/comN wins; without one, the COM numbers count the
// serial devices present in an order a technician can predict: the real
// UARTs (/dev/ttyS*, only those with hardware behind them) by number, then
// the USB and ACM adapters by their stable names under /dev/serial/by-id
// (adapters without such a name follow, by device name). On Windows the
// system names its ports itself and the map is empty.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the system keeps its devices, its device attributes and the serial
// programs' lock files. Tests point them at a fake tree in a temporary
// folder through RM460_TEST_DEV_ROOT, RM460_TEST_SYS_ROOT and
// RM460_TEST_LOCK_DIR; the program leaves them unset.
struct SerialRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";
  std::string lock = "/run/lock";
};
SerialRoots SystemSerialRoots();

struct SerialDevice {
  std::string path;    // what is opened: "/dev/ttyS0", "/dev/serial/by-id/usb-..."
  std::string device;  // the device node it leads to: "/dev/ttyUSB0"
  std::string kind;    // "UART", "USB", "ACM"
};

// The serial devices present, in COM order.
std::vector<SerialDevice> PresentSerialDevices(const SerialRoots& roots);

struct ComPortEntry {
  int number = 0;      // n of COMn
  std::string path;    // what COMn opens
  std::string device;  // the device node it leads to ("" when it leads nowhere)
  std::string source;  // "link", or the device's kind
};

// Every COM number that stands for something, by number.
std::vector<ComPortEntry> ComPortMap(const SerialRoots& roots);

// n for "COMn" (any case, n from 1), 0 for any other name (com_name.h
// parses the name).
int ComPortNumber(const std::string& name);

// The lines `rm460-console --list-ports` prints.
std::string FormatComPortMap(const std::vector<ComPortEntry>& map);

}  // namespace platform
