// Which port Start Protocol opens: the list's item, a typed "COMn", or none
// at all for a text that names no port; and the list's tooltip. The same for
// the speed: an item, picked or typed, or no port at all.
#include "app/port_choice.h"

#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

TEST(PortChoice, ItemsByPositionTypedComNamesAndNothingElse) {
  struct Case {
    int index;
    const char* text;
    int com;  // 0: no port
  };
  const Case cases[] = {
      {0, "COM1", 1},    {6, "COM7", 7},          {7, "", 8},  // a position the list never offers
      {-1, "COM12", 12}, {-1, "com3", 3},         {-1, " COM16 ", 16},
      {-1, "COM1", 1},   {-1, "COM17", 0},        {-1, "COM0", 0},
      {-1, "COM01", 0},  {-1, "COM", 0},          {-1, "COMX", 0},
      {-1, "", 0},       {-1, "/dev/ttyUSB0", 0}, {-1, "COM1a", 0},
      {-1, "COM 2", 0},
  };
  for (const Case& c : cases) {
    const auto port = app::ChosenPort(c.index, c.text);
    EXPECT_EQ(port ? *port + 1 : 0, c.com) << c.index << " \"" << c.text << "\"";
  }
}

class TypedPortTest : public ConsoleTest {
 protected:
  std::shared_ptr<platform::SimulatedPort> com12 = platform::SimulatedPort::Create();
  testing_support::ScriptedDevice device12;
  void SetUp() override {
    ConsoleTest::SetUp();
    com12->RegisterAs("COM12");
    com12->Attach(&device12);
  }
  void TearDown() override {
    com12->Unregister();
    ConsoleTest::TearDown();
  }
};

TEST_F(TypedPortTest, ATypedComNameOpensThatPort) {
  form->ComboBox1->TypeText("COM12");
  Start();
  ASSERT_TRUE(app::Comm1->PortOpen());
  EXPECT_EQ(app::Comm1->DeviceName(), "COM12");
  EXPECT_EQ(device12.Frames().size(), 1u);  // the Status command
  EXPECT_TRUE(device.Frames().empty());     // nothing for COM1
  EXPECT_TRUE(form->Memo1->Lines().empty());
}

TEST_F(TypedPortTest, ATextThatNamesNoPortOpensNoneAndSaysSoOnce) {
  form->ComboBox1->TypeText("COMX");
  Start();
  EXPECT_FALSE(app::Comm1->PortOpen());
  EXPECT_EQ(Lines(form->Memo1),
            std::vector<std::string>{"No port opened: \"COMX\" is not a port (COM1 to COM16)"});
  // Otherwise as for a port that cannot be opened: the Status frame is shown
  // and logged but reaches no port, and the commands are enabled.
  EXPECT_EQ(Lines(form->Memo4), std::vector<std::string>{"Tx : 02 30 30 53 30 30 30 30 75 03 "});
  EXPECT_NE(LogContent().find("Tx : 02 30 30 53"), std::string::npos);
  EXPECT_EQ(port->CountCalls("CreateFileA"), 0u);
  EXPECT_EQ(com12->CountCalls("CreateFileA"), 0u);
  EXPECT_TRUE(form->StatusBtn->Enabled());
  EXPECT_TRUE(form->EndBtn->Enabled());
  form->StatusBtn->Click();
  loop.RunFor(1000);
  EXPECT_EQ(form->Memo1->LineCount(), 1u);
  EXPECT_TRUE(device.Frames().empty());

  // End, the item chosen again, Start: COM1 it is.
  form->EndBtn->Click();
  form->ComboBox1->Select(0);
  Start();
  EXPECT_TRUE(app::Comm1->PortOpen());
  EXPECT_EQ(device.Frames().size(), 1u);
}

TEST(BaudChoice, ItemsByPositionTypedItemsAndNothingElse) {
  const std::vector<std::string> items = {"1200", "2400", "4800", "9600", "19200", "38400"};
  struct Case {
    int index;
    const char* text;
    int chosen;  // -1: no speed
  };
  const Case cases[] = {
      {3, "9600", 3},    {5, "38400", 5},   {-1, "19200", 4}, {-1, " 1200 ", 0},
      {-1, "38400", 5},  {-1, "57600", -1}, {-1, "9601", -1}, {-1, "09600", -1},
      {-1, "9600x", -1}, {-1, "96 00", -1}, {-1, "", -1},     {-1, "fast", -1},
  };
  for (const Case& c : cases) {
    const auto chosen = app::ChosenBaudIndex(c.index, c.text, items);
    EXPECT_EQ(chosen.value_or(-1), c.chosen) << c.index << " \"" << c.text << "\"";
  }
}

TEST_F(ConsoleTest, ATypedBaudRateOfTheListIsTheRateTheLineRunsAt) {
  form->ComboBox2->TypeText("19200");
  ASSERT_EQ(form->ComboBox2->ItemIndex(), -1);
  Start();
  ASSERT_TRUE(app::Comm1->PortOpen());
  EXPECT_EQ(port->State().BaudRate, 19200u);
  EXPECT_EQ(device.Frames().size(), 1u);
  EXPECT_TRUE(form->Memo1->Lines().empty());
}

TEST_F(ConsoleTest, ATypedBaudRateOutsideTheListOpensNoPortAndSaysSoOnce) {
  form->ComboBox2->TypeText("57600");
  Start();
  EXPECT_FALSE(app::Comm1->PortOpen());
  EXPECT_EQ(port->CountCalls("CreateFileA"), 0u);
  EXPECT_EQ(Lines(form->Memo1),
            std::vector<std::string>{"No port opened: \"57600\" is not a baud rate "
                                     "(1200, 2400, 4800, 9600, 19200, 38400)"});
  // Otherwise as for a port that cannot be opened.
  EXPECT_EQ(Lines(form->Memo4), std::vector<std::string>{"Tx : 02 30 30 53 30 30 30 30 75 03 "});
  EXPECT_TRUE(form->StatusBtn->Enabled());
  form->StatusBtn->Click();
  loop.RunFor(1000);
  EXPECT_EQ(form->Memo1->LineCount(), 1u);
  EXPECT_TRUE(device.Frames().empty());

  // A bad port and a bad speed: each is told.
  form->EndBtn->Click();
  form->ComboBox1->TypeText("COMX");
  Start();
  EXPECT_EQ(Lines(form->Memo1),
            (std::vector<std::string>{"No port opened: \"COMX\" is not a port (COM1 to COM16)",
                                      "No port opened: \"57600\" is not a baud rate "
                                      "(1200, 2400, 4800, 9600, 19200, 38400)"}));

  // End, the items chosen again, Start: COM1 at 9600.
  form->EndBtn->Click();
  form->ComboBox1->Select(0);
  form->ComboBox2->Select(3);
  Start();
  EXPECT_TRUE(app::Comm1->PortOpen());
  EXPECT_EQ(port->State().BaudRate, 9600u);
  EXPECT_EQ(device.Frames().size(), 1u);
}

TEST_F(TypedPortTest, TheTooltipNamesTheDeviceBehindTheComNumber) {
  // COM1 and COM12 are simulated ports; no device of the (empty) test
  // machine stands behind them. Windows names its ports itself.
  const auto hintOf = [](const std::string& com) {
#if defined(_WIN32)
    return com;
#else
    return com + ": no serial device";
#endif
  };
  EXPECT_EQ(form->ComboBox1->Hint(), hintOf("COM1"));
  form->ComboBox1->TypeText("COM12");
  EXPECT_EQ(form->ComboBox1->Hint(), hintOf("COM12"));
  form->ComboBox1->TypeText("COM99");
  EXPECT_EQ(form->ComboBox1->Hint(), "\"COM99\" is not a port: COM1 to COM16");
  form->ComboBox1->Select(2);
  EXPECT_EQ(form->ComboBox1->Hint(), hintOf("COM3"));
#ifndef _WIN32
  // A linked COM number shows the device the link points to (links are how
  // COM numbers reach devices on POSIX systems only).
  std::filesystem::create_directories(prefix.File("dosdevices"));
  std::filesystem::create_symlink("/dev/ttyUSB0", prefix.File("dosdevices/com3"));
  std::filesystem::create_symlink("../by-id/usb-FTDI", prefix.File("dosdevices/com4"));
  form->ComboBox1->Select(2);
  EXPECT_EQ(form->ComboBox1->Hint(), "COM3: /dev/ttyUSB0");
  form->ComboBox1->TypeText("COM4");
  EXPECT_EQ(form->ComboBox1->Hint(), "COM4: " + prefix.File("by-id/usb-FTDI"));
#endif
}

}  // namespace
}  // namespace console_test
