/*
 * Keeps a timer's slot in the application's event loop in step with its own flags: Update starts
 * or stops the loop's timer from enabled_ and interval_, Rest, Wake and Resume reach the loop only
 * in the matching state, and Tick runs OnTimer under a guard flag so a nested tick is dropped.
 */
#include "toolkit/timer.h"

#include "toolkit/event_loop.h"

namespace toolkit {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  Update();
}

TTimer::~TTimer() {
  if (running_) Application().StopTimer(*this);
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Update();
}

void TTimer::SetInterval(std::uint32_t value) {
  if (value == interval_) return;
  interval_ = value;
  if (running_) {
    // Stopped first so that Update below starts it again with a full new interval.
    Application().StopTimer(*this);
    running_ = false;
    resting_ = false;
  }
  Update();
}

void TTimer::Update() {
  // A zero interval counts as stopped even while enabled.
  const bool shouldRun = enabled_ && interval_ != 0;
  if (shouldRun && !running_) {
    Application().StartTimer(*this);
    running_ = true;
  } else if (!shouldRun && running_) {
    Application().StopTimer(*this);
    running_ = false;
    resting_ = false;
  }
}

void TTimer::Rest() {
  if (!running_ || resting_) return;
  resting_ = true;
  Application().RestTimer(*this);
}

void TTimer::Wake() {
  if (!resting_) return;
  resting_ = false;
  Application().WakeTimer(*this);
}

void TTimer::Resume() {
  if (!resting_) return;
  resting_ = false;
  Application().ResumeTimer(*this);
}

void TTimer::Tick() {
  if (!enabled_ || !OnTimer || ticking_) return;
  struct Ticking {
    bool& flag;
    explicit Ticking(bool& f) : flag(f) { flag = true; }
    ~Ticking() { flag = false; }
  } ticking(ticking_);
  OnTimer(this);
}

}  // namespace toolkit
