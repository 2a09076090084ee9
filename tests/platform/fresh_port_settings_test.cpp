/*
 * Checks that FreshPortSettings turns whatever DCB a port reports into one fixed set of settings,
 * keeping only a nonzero rate, and that BoundedTimeouts gives reads that return at once and writes
 * whose wait is bounded. Each entry of kLeftOvers changes one group of fields on a DCB reporting
 * 19200 bit/s, and the first test runs every entry through FreshPortSettings and then through
 * BrokenDcbRule, which must find no rule broken.
 */
#include "platform/serial/fresh_port_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/serial/dcb_rules.h"

namespace platform {
namespace {

// What a port reports after another program used it, one left-over each.
struct LeftOver {
  std::string what;
  // Changes the reported DCB in place; the "nothing" entry leaves it as it is.
  std::function<void(DCB&)> apply;
};

const LeftOver kLeftOvers[] = {
    {"nothing", [](DCB&) {}},
    {"CTS flow control", [](DCB& d) { d.fOutxCtsFlow = 1, d.fRtsControl = RtsControlHandshake; }},
    {"DSR flow control and sensitivity", [](DCB& d) { d.fOutxDsrFlow = 1, d.fDsrSensitivity = 1; }},
    {"DTR handshake", [](DCB& d) { d.fDtrControl = DtrControlHandshake; }},
    {"RTS toggle", [](DCB& d) { d.fRtsControl = RtsControlToggle; }},
    {"XON/XOFF both ways", [](DCB& d) { d.fOutX = 1, d.fInX = 1, d.fTXContinueOnXoff = 0; }},
    {"equal XON and XOFF", [](DCB& d) { d.XonChar = d.XoffChar = 0x13; }},
    {"tiny XON/XOFF limits", [](DCB& d) { d.XonLim = 1, d.XoffLim = 65535; }},
    {"null stripping", [](DCB& d) { d.fNull = 1; }},
    {"abort on error", [](DCB& d) { d.fAbortOnError = 1; }},
    {"error replacement", [](DCB& d) { d.fErrorChar = 1, d.ErrorChar = '?'; }},
    {"parity checking", [](DCB& d) { d.fParity = 1, d.Parity = ParityEven; }},
    {"5 data bits, 2 stop bits", [](DCB& d) { d.ByteSize = 5, d.StopBits = StopBitsTwo; }},
    {"7 data bits, 1.5 stop bits", [](DCB& d) { d.ByteSize = 7, d.StopBits = StopBitsOneAndHalf; }},
    {"EOF and event characters", [](DCB& d) { d.EofChar = 0x1A, d.EvtChar = 0x0D; }},
    {"text mode", [](DCB& d) { d.fBinary = 0; }},
};

DCB Reported(const LeftOver& leftOver) {
  DCB d;
  // 19200 differs from the 9600 used when no rate is given, so a kept rate can be told apart from
  // a reset one.
  d.BaudRate = 19200;
  leftOver.apply(d);
  return d;
}

TEST(FreshPortSettings, NothingAPreviousProgramLeftSurvives) {
  for (const LeftOver& leftOver : kLeftOvers) {
    SCOPED_TRACE(leftOver.what);
    const DCB d = FreshPortSettings(Reported(leftOver));
    EXPECT_EQ(d.BaudRate, 19200u);
    EXPECT_EQ(d.fBinary, 1u);
    EXPECT_EQ(d.fParity, 0u);
    EXPECT_EQ(d.fOutxCtsFlow, 0u);
    EXPECT_EQ(d.fOutxDsrFlow, 0u);
    EXPECT_EQ(d.fDsrSensitivity, 0u);
    EXPECT_EQ(d.fDtrControl, DtrControlEnable);
    EXPECT_EQ(d.fRtsControl, RtsControlEnable);
    EXPECT_EQ(d.fOutX, 0u);
    EXPECT_EQ(d.fInX, 0u);
    EXPECT_EQ(d.fTXContinueOnXoff, 1u);
    EXPECT_EQ(d.fNull, 0u);
    EXPECT_EQ(d.fAbortOnError, 0u);
    EXPECT_EQ(d.fErrorChar, 0u);
    EXPECT_EQ(d.ErrorChar, 0);
    EXPECT_EQ(d.EofChar, 0);
    EXPECT_EQ(d.EvtChar, 0);
    EXPECT_EQ(d.XonChar, 0x11);
    EXPECT_EQ(d.XoffChar, 0x13);
    // These limits are reached from any start, even the 1 and 65535 of the tiny-limits case.
    EXPECT_EQ(d.XonLim, 2048);
    EXPECT_EQ(d.XoffLim, 512);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, ParityNone);
    EXPECT_EQ(d.StopBits, StopBitsOne);
    // Every backend accepts the result, whatever it started from.
    EXPECT_EQ(BrokenDcbRule(d), "");
  }
}

TEST(FreshPortSettings, RateIsKeptOrNineThousandSixHundred) {
  DCB d;
  d.BaudRate = 1200;
  EXPECT_EQ(FreshPortSettings(d).BaudRate, 1200u);
  // A rate of 0 cannot be kept, so 9600 takes its place.
  d.BaudRate = 0;
  EXPECT_EQ(FreshPortSettings(d).BaudRate, 9600u);
}

TEST(FreshPortSettings, ReadsReturnAtOnceAndWritesAreBounded) {
  const PortTimeouts t = BoundedTimeouts();
  // MAXDWORD interval with both totals 0 is the API's "return at once".
  EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  // A single byte, as the frame sender writes, gives up after about two
  // seconds; a full 8192-byte queue at 1200 bit/s (8.3 ms a byte) still fits.
  const auto allowed = [&](DWORD bytes) {
    // A write's total allowance is the constant plus the multiplier times the byte count, so one
    // byte gets the constant plus one multiplier.
    return t.WriteTotalTimeoutConstant + t.WriteTotalTimeoutMultiplier * bytes;
  };
  EXPECT_GE(allowed(1), 1000u);
  EXPECT_LE(allowed(1), 2100u);
  // At 10 bits a byte, 8192 bytes at 1200 bit/s take 81920000 / 1200 = 68266 ms with integer
  // division, the least the allowance may give.
  EXPECT_GE(allowed(8192), 8192u * 10u * 1000u / 1200u);
}

}  // namespace
}  // namespace platform
