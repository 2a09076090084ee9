// An interval timer whose ticks the event loop delivers on the
// user-interface thread. Enabling a running timer leaves its countdown
// alone; enabling a stopped one starts a full interval.
#pragma once

#include <cstdint>

#include "toolkit/component.h"

namespace toolkit {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  std::uint32_t Interval() const { return interval_; }
  // A new interval restarts a running timer.
  void SetInterval(std::uint32_t value);

  TNotifyEvent OnTimer;

  // A running timer whose owner knows that a tick would find nothing can
  // rest: it stays enabled and running, but the loop no longer wakes for
  // it. Wake runs its tick at once and goes on ticking from there; Resume
  // goes on ticking without a tick now. Stopping or a new interval ends the
  // rest too.
  void Rest();
  void Wake();
  void Resume();
  bool Resting() const { return resting_; }

  // Called by the event loop when the interval has run out (or, for a
  // resting timer, when what it waits for is ready). A tick that falls due
  // while the timer's own tick is still running (inside a message pump it
  // runs) is let go, not made up later: every loop and every way of
  // delivering a tick obeys this, so the program and its tests agree. A
  // timer is not destroyed by its own tick.
  void Tick();

 private:
  bool enabled_ = true;
  bool running_ = false;
  bool ticking_ = false;
  bool resting_ = false;
  std::uint32_t interval_ = 1000;
  void Update();
};

}  // namespace toolkit
