// Waiting on a port instead of polling it. The event loop in force lends the
// serial backends two services: to be called when a descriptor becomes
// readable or hangs up (the Qt loop), and to be called when the clock reaches
// a moment (the virtual loop, for bytes that a simulated port holds until
// they are due). A backend arms a one-shot wake with them; where neither is
// lent, or the backend has nothing to wait on, the poll goes on ticking.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/serial/comm_api.h"

namespace platform {

using WakeToken = std::uint64_t;  // 0 is "nothing armed"

struct ReadinessHooks {
  // Calls `ready` once, from the event loop, when `fd` can be read or has
  // hung up (or failed).
  std::function<WakeToken(int fd, std::function<void()> ready)> watchDescriptor;
  // Calls `due` once, from the event loop, when the tick reaches `atMs`
  // (at once, on the loop's next pass, when it has already).
  std::function<WakeToken(std::uint64_t atMs, std::function<void()> due)> callAt;
  // Forgets an armed wake; it is not called any more.
  std::function<void(WakeToken)> cancel;
};

// Installs the loop's services; empty members lend nothing. Returns the
// hooks that were in force, so that a caller can put them back.
ReadinessHooks InstallReadinessHooks(ReadinessHooks hooks);
const ReadinessHooks& Readiness();

// Arms a one-shot wake on an open port: `wake` runs from the event loop when
// the port may have something to tell (bytes readable, a line error, the
// device gone). FALSE when nothing was armed: the port has something to tell
// already, cannot be waited on, or the handle is not open. A later call, or
// CancelCommWake, replaces the wake; closing the handle forgets it.
BOOL ArmCommWake(HANDLE hFile, std::function<void()> wake);
void CancelCommWake(HANDLE hFile);

}  // namespace platform
