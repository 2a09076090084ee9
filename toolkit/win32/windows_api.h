// The system's header for the binding, brought in after our own headers
// whose names its macros would rewrite (TRUE, the comm constants, VK_BACK
// ...): each of those is declared first, so the macros only apply to code
// that follows. MessageBox stays our event loop's operation; the system's
// box is ::MessageBoxA where it is meant.
#pragma once

// clang-format off
#include "platform/clock.h"
#include "platform/serial/comm_api.h"
#include "toolkit/event_loop.h"
#include "toolkit/std_controls.h"

#include <windows.h>
// clang-format on

#undef MessageBox
