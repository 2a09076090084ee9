/*
 * Tests serial-port discovery on a fake machine tree: which device nodes count as ports, the order
 * they are listed in, how COM names map to them, and the text form of that map. FakeMachine builds
 * /dev nodes, UART entries and stable by-id links. Listed turns PresentSerialDevices into short
 * lines relative to that tree. ResolveComDevice and ComPortMap also read COM links in
 * Prefix()/dosdevices; the tests create and remove those links between checks.
 */
#include "platform/serial/com_ports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/platform/fake_machine.h"
#include "tests/support/environment.h"

namespace platform {
namespace {

using testing_support::FakeMachine;

// "ttyS0", "serial/by-id/usb-X (USB ttyUSB0)": a device relative to /dev.
std::vector<std::string> Listed(const FakeMachine& machine) {
  // relative strips either the fake /dev as given or its canonical spelling, so a path reported
  // through either one shortens the same way. Anything else is left whole.
  const std::string dev = std::filesystem::canonical(machine.Dev()).string() + "/";
  const auto relative = [&](std::string path) {
    if (path.rfind(machine.Dev() + "/", 0) == 0) return path.substr(machine.Dev().size() + 1);
    if (path.rfind(dev, 0) == 0) return path.substr(dev.size());
    return path;
  };
  std::vector<std::string> out;
  // Each line is the path, then the kind, then the real device only when it differs from the path.
  // A by-id entry therefore reads "serial/by-id/<name> (USB ttyUSB0)".
  for (const SerialDevice& d : PresentSerialDevices(SystemSerialRoots())) {
    std::string line = relative(d.path) + " (" + d.kind;
    // Appended apart: GCC 12 at -O3 warns falsely on " " + a temporary.
    if (d.device != d.path) line.append(" ").append(relative(d.device));
    out.push_back(line + ")");
  }
  return out;
}

// One case: a label for the trace, a builder that fills a fresh machine, and the lines Listed must
// return, in order.
struct Tree {
  std::string what;
  std::function<void(FakeMachine&)> build;
  std::vector<std::string> expected;
};

// Taken together, the cases fix the order. UARTs with hardware come first, sorted numerically.
// Next come adapters with a by-id name, sorted by that name. Last come the remaining adapters: USB
// before ACM, each sorted numerically.
TEST(ComPorts, SerialDevicesComeInAnOrderATechnicianCanPredict) {
  const Tree trees[] = {
      {"no serial devices", [](FakeMachine&) {}, {}},
      {"UART nodes without hardware are no ports",
       [](FakeMachine& m) {
         // A UART entry with 0 as its second argument is left out, as the expected list shows.
         m.Uart("ttyS0", 4);
         m.Uart("ttyS1", 0);
         m.Uart("ttyS2", 0);
         m.Uart("ttyS3", 16);
       },
       {"ttyS0 (UART)", "ttyS3 (UART)"}},
      {"UARTs by number, not by name",
       [](FakeMachine& m) {
         // Sorting by name alone would put ttyS10 before ttyS2; the expected order is numeric.
         m.Uart("ttyS10", 4);
         m.Uart("ttyS2", 4);
       },
       {"ttyS2 (UART)", "ttyS10 (UART)"}},
      {"a node the kernel says nothing about is no port",
       [](FakeMachine& m) { m.Node("ttyS0"); },
       {}},
      {"UARTs first, then adapters by their stable names",
       [](FakeMachine& m) {
         m.Node("ttyUSB0");
         m.Node("ttyUSB1");
         m.Node("ttyACM0");
         // Plugged in the other way round: the names keep the order.
         m.ById("usb-Prolific_PL2303-if00-port0", "ttyUSB0");
         m.ById("usb-FTDI_FT232R_A12345-if00-port0", "ttyUSB1");
         m.ById("usb-Arduino_Uno_7563-if00", "ttyACM0");
         m.Uart("ttyS0", 4);
       },
       {"ttyS0 (UART)", "serial/by-id/usb-Arduino_Uno_7563-if00 (ACM ttyACM0)",
        "serial/by-id/usb-FTDI_FT232R_A12345-if00-port0 (USB ttyUSB1)",
        "serial/by-id/usb-Prolific_PL2303-if00-port0 (USB ttyUSB0)"}},
      {"adapters without a stable name follow, by device name",
       [](FakeMachine& m) {
         m.Node("ttyUSB10");
         m.Node("ttyUSB2");
         m.Node("ttyACM1");
         m.Node("ttyUSB0");
         m.ById("usb-FTDI_FT232R_A12345-if00-port0", "ttyUSB0");
       },
       {"serial/by-id/usb-FTDI_FT232R_A12345-if00-port0 (USB ttyUSB0)", "ttyUSB2 (USB)",
        "ttyUSB10 (USB)", "ttyACM1 (ACM)"}},
      {"a stable name whose adapter has gone is skipped",
       [](FakeMachine& m) { m.ById("usb-FTDI_FT232R_A12345-if00-port0", "ttyUSB0"); },
       {}},
      {"other terminals are no serial ports",
       [](FakeMachine& m) {
         m.Node("tty1");
         m.Node("ttyS");
         m.Node("ttySx1");
         m.Node("console");
       },
       {}},
  };
  // Each case builds its own machine so nodes from one tree cannot leak into the next.
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.what);
    FakeMachine machine;
    tree.build(machine);
    EXPECT_EQ(Listed(machine), tree.expected);
  }
}

// Without links, numbers count listed ports in order. ttyS0 is COM1, ttyS1 is skipped for having
// no hardware, and the USB adapter, reached through its by-id path, is COM2.
TEST(ComPorts, ComNumbersCountTheDevicesAndALinkWinsItsNumber) {
  FakeMachine machine;
  machine.Uart("ttyS0", 4);
  machine.Uart("ttyS1", 0);
  machine.Node("ttyUSB0");
  machine.ById("usb-FTDI_FT232R_A12345-if00-port0", "ttyUSB0");
  const std::string byId = machine.Dev() + "/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0";

  EXPECT_EQ(ResolveComDevice("COM1"), machine.Dev() + "/ttyS0");
  EXPECT_EQ(ResolveComDevice("COM2"), byId);
  // Nothing is COM3: no guess at a device that is not there.
  EXPECT_EQ(ResolveComDevice("COM3"), "");

  // A link stands even before its device exists (the simulator may be late),
  // and moves no other number.
  const std::string dos = Prefix() + "/dosdevices";
  // A link named comN claims COM N. The com1 link dangles and still wins COM1, while the adapter
  // keeps COM2.
  std::filesystem::create_directories(dos);
  std::filesystem::create_symlink("/nonexistent/pts/9", dos + "/com1");
  std::filesystem::create_symlink(machine.Dev() + "/ttyS0", dos + "/com5");
  EXPECT_EQ(ResolveComDevice("COM1"), dos + "/com1");
  EXPECT_EQ(ResolveComDevice("COM2"), byId);
  // A name typed in lower case opens the same port, so it resolves the same.
  EXPECT_EQ(ResolveComDevice("com1"), dos + "/com1");
  EXPECT_EQ(ResolveComDevice("com2"), byId);
  EXPECT_EQ(ResolveComDevice("COM5"), dos + "/com5");

  const std::vector<ComPortEntry> map = ComPortMap(SystemSerialRoots());
  // With both links in place the map has three entries: the com1 link, the USB adapter at 2, and
  // the com5 link. ttyS0 has no separate entry of its own here.
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map[0].number, 1);
  EXPECT_EQ(map[0].source, "link");
  EXPECT_EQ(map[1].number, 2);
  EXPECT_EQ(map[1].source, "USB");
  EXPECT_EQ(map[2].number, 5);
  EXPECT_EQ(map[2].path, dos + "/com5");

  // The links are removed so the checks below see the tree alone.
  std::filesystem::remove(dos + "/com1");
  std::filesystem::remove(dos + "/com5");
  // Names that are no COM number stand as they are.
  EXPECT_EQ(ResolveComDevice("LPT1"), "LPT1");
  EXPECT_EQ(ResolveComDevice("/dev/pts/4"), "/dev/pts/4");
  EXPECT_EQ(ResolveComDevice("COMX"), "COMX");
}

TEST(ComPorts, ComPortNumbers) {
  const std::pair<const char*, int> names[] = {
      {"COM1", 1}, {"com16", 16}, {"Com123", 123}, {"COM", 0},         {"COM0", 0},
      {"COMX", 0}, {"COM1a", 0},  {"LPT1", 0},     {"COM12345678", 0}, {"", 0},
  };
  // Anything other than COM followed by a positive number gives 0. That includes COM0, a trailing
  // letter, an empty name and the eight-digit case.
  for (const auto& [name, number] : names) EXPECT_EQ(ComPortNumber(name), number) << name;
}

TEST(ComPorts, TheMapAsListed) {
  // An empty map gives a single explanatory line.
  EXPECT_EQ(FormatComPortMap({}), "No serial ports found.\n");
  const std::vector<ComPortEntry> map = {
      {1, "/dev/ttyS0", "/dev/ttyS0", "UART"},
      {2, "/dev/serial/by-id/usb-FTDI-port0", "/dev/ttyUSB0", "USB"},
      {3, "/home/t/.rm460/dosdevices/com3", "/dev/pts/4", "link"},
      {12, "/home/t/.rm460/dosdevices/com12", "", "link"},
  };
  // "COMn" is padded to seven characters (COM1 plus three spaces, COM12 plus two), then the path
  // and two spaces. The parenthesis holds the kind alone when device equals path, "kind, device"
  // when they differ, "link to device" for links, and "link to nothing present" when a link's
  // device is empty.
  EXPECT_EQ(FormatComPortMap(map),
            "COM1   /dev/ttyS0  (UART)\n"
            "COM2   /dev/serial/by-id/usb-FTDI-port0  (USB, /dev/ttyUSB0)\n"
            "COM3   /home/t/.rm460/dosdevices/com3  (link to /dev/pts/4)\n"
            "COM12  /home/t/.rm460/dosdevices/com12  (link to nothing present)\n");
}

}  // namespace
}  // namespace platform
