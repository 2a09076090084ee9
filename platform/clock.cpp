/*
 * Reads ticks, the local date and time, and sleeps through the system clocks unless a hook
 * installed by InstallClock stands in for that one call. The hooks sit in one shared static, and
 * each call checks only its own member.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {
namespace {

// A function-local static, so the hooks exist on first use and every function here reads the same
// set.
ClockHooks& Hooks() {
  static ClockHooks hooks;
  return hooks;
}

LocalDateTime SystemNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  // The milliseconds come from the same `now` as the seconds, so the stamp never mixes two
  // instants.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm counts months from 0, so 0 to 11 become 1 to 12, and it counts years from 1900.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

}  // namespace

std::uint64_t TickCountMs() {
  const ClockHooks& hooks = Hooks();
  // An empty hook falls back to steady_clock, which does not jump when the wall clock is set.
  if (hooks.tick) return hooks.tick();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

LocalDateTime Now() {
  return Hooks().now ? Hooks().now() : SystemNow();
}

void Sleep(std::uint32_t milliseconds) {
  if (Hooks().sleep) {
    Hooks().sleep(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ClockHooks InstallClock(ClockHooks hooks) {
  // The previous hooks are copied before the new ones move in, so passing the result back restores
  // them.
  ClockHooks previous = Hooks();
  Hooks() = std::move(hooks);
  return previous;
}

}  // namespace platform
