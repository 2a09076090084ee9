// The line settings and time-outs a port is given when it is opened, before
// the port component applies its own. The component changes only the fields
// it needs and keeps the rest as the port reports them; a driver remembers
// those from the last program that used the port (CTS flow control on a
// three-wire cable hangs every write), so they are brought to what a freshly
// opened port has first. Pure functions, so that every backend is tested
// against the same table.
#pragma once

#include "platform/serial/comm_api.h"

namespace platform {

// `reported` with everything a previous program may have left in the way set
// to a fresh port's values: no CTS or DSR flow control, DSR sensitivity,
// XON/XOFF, null stripping, error replacement or abort-on-error; DTR and RTS
// on; the usual XON/XOFF characters and limits; 8 data bits, no parity, one
// stop bit. The rate is kept (9600 where the port reports none).
DCB FreshPortSettings(const DCB& reported);

// The comm API's time-outs, in milliseconds (COMMTIMEOUTS).
struct PortTimeouts {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

// What the Windows backend sets at open. Reads return at once with what is
// queued, as on every other backend. A write may take a byte's time at the
// slowest rate the console offers (1200 bit/s) per byte, plus two seconds: a
// line that takes no output fails the write then, instead of blocking the
// window for ever.
PortTimeouts BoundedTimeouts();

}  // namespace platform
