/*
 * Builds the settings a port gets when it is opened from the ones it reports, and the time-outs it
 * is given. Both are plain values that never touch a port. Only the rate is taken from `reported`.
 */
#include "platform/serial/fresh_port_settings.h"

namespace platform {

DCB FreshPortSettings(const DCB& reported) {
  DCB d;
  d.DCBlength = sizeof(DCB);
  // A reported rate of 0 means the port gave none: 0 becomes 9600, while 115200 stays 115200.
  d.BaudRate = reported.BaudRate != 0 ? reported.BaudRate : 9600;
  d.fBinary = 1;
  d.fParity = 0;
  d.fOutxCtsFlow = 0;
  d.fOutxDsrFlow = 0;
  d.fDtrControl = DtrControlEnable;
  d.fDsrSensitivity = 0;
  d.fTXContinueOnXoff = 1;
  d.fOutX = 0;
  d.fInX = 0;
  d.fErrorChar = 0;
  d.fNull = 0;
  d.fRtsControl = RtsControlEnable;
  d.fAbortOnError = 0;
  d.XonLim = 2048;
  d.XoffLim = 512;
  d.ByteSize = 8;
  d.Parity = ParityNone;
  d.StopBits = StopBitsOne;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  d.ErrorChar = 0;
  d.EofChar = 0;
  d.EvtChar = 0;
  return d;
}

PortTimeouts BoundedTimeouts() {
  PortTimeouts t;
  // MAXDWORD with both read totals 0: a read returns at once.
  t.ReadIntervalTimeout = 0xFFFFFFFFu;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  // 10 bits per byte at 1200 bit/s is 8.3 ms.
  t.WriteTotalTimeoutMultiplier = 10;
  // The write total is 10 ms per byte plus 2000 ms, so a 100-byte write may take 3000 ms before it
  // fails.
  t.WriteTotalTimeoutConstant = 2000;
  return t;
}

}  // namespace platform
