#include "platform/serial/stalled_output_probe.h"

#include "platform/serial/comm_api_names.h"

namespace platform {

WriteTimeout ProbeTimeout(DWORD baudRate) {
  constexpr DWORD kBitsPerByte = 12;
  const DWORD rate = baudRate == 0 ? 1200 : baudRate;
  return {(kBitsPerByte * 1000 + rate - 1) / rate, 10};
}

bool StalledOutputProbe::Write(const void* buffer, DWORD count, DWORD& written) {
  written = 0;
  const bool ok = calls_.WriteBytes(buffer, count, written);
  if (!ok) return false;
  if (written >= count) {
    if (probing_) {
      // The line took a whole write again. Should the full time-out not come
      // back, the next write is simply a probe once more.
      probing_ = !calls_.SetWriteTimeout(full_.perByteMs, full_.constantMs);
    }
    return true;
  }
  if (written > 0) calls_.DropOutput();
  if (!probing_) {
    const WriteTimeout probe = ProbeTimeout(baudRate_);
    // Without the short time-out every probe would cost the full one; the
    // line is still taken for stalled, which is the truth either way.
    calls_.SetWriteTimeout(probe.perByteMs, probe.constantMs);
    probing_ = true;
  }
  SetLastError(ERROR_COUNTER_TIMEOUT, device_ + ": write timed out, the line takes no data");
  return false;
}

}  // namespace platform
