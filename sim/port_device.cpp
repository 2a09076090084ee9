/*
 * Connects a DeviceModel to a simulated port: bytes the console writes go to the model, each
 * answer it returns is queued for its due time, and every opening starts a new model session.
 */
#include "sim/port_device.h"

namespace sim {

void PortDevice::Received(platform::SimulatedPort& port, const std::vector<platform::BYTE>& bytes,
                          std::uint64_t nowMs) {
  for (const Answer& a : model_.Receive(bytes.data(), bytes.size(), nowMs)) {
    port.Deliver(a.bytes, a.dueMs);
  }
}

void PortDevice::Opened(platform::SimulatedPort& port, std::uint64_t nowMs) {
  model_.StartSession();
  // The line faults run once, timed from the first opening.
  if (opened_) return;
  opened_ = true;
  const Faults& f = model_.faults();
  // A negative stallAfterMs or unplugAfterMs turns that fault off.
  if (f.stallAfterMs >= 0) {
    const std::uint64_t at = nowMs + static_cast<std::uint64_t>(f.stallAfterMs);
    port.HoldOutputBetween(at, at + f.stallMs);
  }
  if (f.unplugAfterMs >= 0) {
    const std::uint64_t at = nowMs + static_cast<std::uint64_t>(f.unplugAfterMs);
    port.UnplugBetween(at, at + f.replugMs);
  }
}

}  // namespace sim
