// A real serial device (or pseudo-terminal) behind a comm-API handle, driven
// through termios and the tty ioctls.
#pragma once

#include <memory>
#include <string>

#include "platform/serial/serial_backend.h"

namespace platform {

class PosixSystemCalls;

struct PosixPortOptions {
  // WriteFile gives up when the line takes no byte for this long (flow
  // control held off, a stuck driver), rather than blocking the program,
  // and refuses to write while output it handed over earlier has not
  // drained for this long; either way it fails with ERROR_COUNTER_TIMEOUT.
  int writeStallMs = 2000;
  // The system calls to make; the system's own when null.
  PosixSystemCalls* calls = nullptr;
};

// Opens the device at `path` for reading and writing, exclusively (a second
// open, by this or another program, fails with ERROR_ACCESS_DENIED, as on
// Windows), in raw mode with flow control off. Settings left by another
// program that no line may have are replaced, not refused. Closing drops
// output still held and puts back the settings the port had before. Returns
// null after SetLastError, with the path and the system's reason in the
// error text.
std::unique_ptr<SerialBackend> OpenPosixSerialPort(const std::string& path,
                                                   PosixPortOptions options = {});

}  // namespace platform
