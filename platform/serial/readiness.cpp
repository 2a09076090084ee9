#include "platform/serial/readiness.h"

#include <utility>

namespace platform {
namespace {
ReadinessHooks& Hooks() {
  static ReadinessHooks hooks;
  return hooks;
}
}  // namespace

ReadinessHooks InstallReadinessHooks(ReadinessHooks hooks) {
  return std::exchange(Hooks(), std::move(hooks));
}

// The reference stays valid; a later install changes what it shows.
const ReadinessHooks& Readiness() {
  return Hooks();
}

}  // namespace platform
