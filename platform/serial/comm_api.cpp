/*
 * Implements the comm API calls over a table of open serial backends. CreateFileA normalizes the
 * name and builds a SerialBackend, either from an opener registered under that name or from the
 * system device. It stores the backend under a fresh small integer handle. Every other call finds
 * the handle through Find, forwards to the backend and turns its bool into TRUE or FALSE. The last
 * failure is kept per thread as a code with optional text.
 */
#include "platform/serial/comm_api.h"

#include <map>

#include "platform/serial/com_name.h"
#include "platform/serial/comm_api_names.h"
#include "platform/serial/readiness.h"
#include "platform/serial/serial_backend.h"

namespace platform {
namespace {

// An empty text makes LastErrorText fall back to the bare number.
struct LastError {
  DWORD code = ERROR_SUCCESS;
  std::string text;
};

// Each thread keeps its own, so a failure on one thread cannot overwrite the error another thread
// is about to read.
thread_local LastError lastError;

// A function-local static is built on first use, so a registration made from another file's static
// initializer still finds the map constructed.
std::map<std::string, DeviceOpener>& Registry() {
  static std::map<std::string, DeviceOpener> registry;
  return registry;
}

// Handles are small numbers starting at 1, never 0 (the component's "closed")
// and never INVALID_HANDLE_VALUE.
std::map<std::uintptr_t, std::unique_ptr<SerialBackend>>& Handles() {
  // The map owns each backend, and erasing an entry destroys it.
  static std::map<std::uintptr_t, std::unique_ptr<SerialBackend>> handles;
  return handles;
}
// Only ever incremented, so a closed handle's number is not handed out again and a stale handle
// finds nothing.
std::uintptr_t nextHandle = 1;

// Records ERROR_INVALID_HANDLE on a miss, so callers can simply return FALSE.
SerialBackend* Find(HANDLE h) {
  auto& handles = Handles();
  auto it = handles.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE, "The handle is invalid.");
    return nullptr;
  }
  return it->second.get();
}

}  // namespace

DWORD GetLastError() {
  return lastError.code;
}
// Clears the text, so an old message is never shown beside a new code.
void SetLastError(DWORD code) {
  lastError = {code, {}};
}
void SetLastError(DWORD code, std::string text) {
  lastError = {code, std::move(text)};
}
// Example: code 5 with no text gives "error 5".
std::string LastErrorText() {
  if (!lastError.text.empty()) return lastError.text;
  return "error " + std::to_string(lastError.code);
}

// The key is normalized here and in CreateFileA, so a registration and an open meet on the same
// string. Registering a name again replaces the earlier opener.
void RegisterDevice(const std::string& name, DeviceOpener opener) {
  Registry()[NormalizeDeviceName(name)] = std::move(opener);
}

// Erasing an unknown name does nothing. Handles already open keep their backends.
void UnregisterDevice(const std::string& name) {
  Registry().erase(NormalizeDeviceName(name));
}

// Only the name picks the device; every other argument is ignored.
HANDLE CreateFileA(const char* lpFileName, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER, "No device name.");
    return INVALID_HANDLE_VALUE;
  }
  const std::string name = NormalizeDeviceName(lpFileName);
  std::unique_ptr<SerialBackend> device;
  auto it = Registry().find(name);
  if (it != Registry().end()) {
    // A registered opener takes precedence over a system device with the same name.
    device = it->second();
  } else {
    // A path names a device of this system as it stands, case and all.
    device = OpenSystemDevice(lpFileName);
  }
  // The last error is not set here, so it stays whatever the opener or OpenSystemDevice left.
  if (!device) return INVALID_HANDLE_VALUE;
  const std::uintptr_t h = nextHandle++;
  Handles()[h] = std::move(device);
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(h);
}

BOOL SetupComm(HANDLE h, DWORD in, DWORD out) {
  SerialBackend* d = Find(h);
  return d && d->Setup(in, out) ? TRUE : FALSE;
}

BOOL PurgeComm(HANDLE h, DWORD flags) {
  SerialBackend* d = Find(h);
  return d && d->Purge(flags) ? TRUE : FALSE;
}

BOOL GetCommState(HANDLE h, DCB* dcb) {
  SerialBackend* d = Find(h);
  if (!d) return FALSE;
  if (dcb == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER, "No DCB.");
    return FALSE;
  }
  return d->GetState(*dcb) ? TRUE : FALSE;
}

BOOL SetCommState(HANDLE h, DCB* dcb) {
  SerialBackend* d = Find(h);
  if (!d) return FALSE;
  if (dcb == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER, "No DCB.");
    return FALSE;
  }
  return d->SetState(*dcb) ? TRUE : FALSE;
}

BOOL EscapeCommFunction(HANDLE h, DWORD func) {
  SerialBackend* d = Find(h);
  return d && d->Escape(func) ? TRUE : FALSE;
}

// Results go into locals first, so either out-pointer may be null and a backend failure leaves the
// caller's values untouched.
BOOL ClearCommError(HANDLE h, DWORD* errors, COMSTAT* stat) {
  SerialBackend* d = Find(h);
  if (!d) return FALSE;
  DWORD e = 0;
  COMSTAT s{};
  if (!d->ClearError(e, s)) return FALSE;
  if (errors) *errors = e;
  if (stat) *stat = s;
  return TRUE;
}

BOOL GetCommModemStatus(HANDLE h, DWORD* status) {
  SerialBackend* d = Find(h);
  if (!d) return FALSE;
  DWORD s = 0;
  if (!d->GetModemStatus(s)) return FALSE;
  if (status) *status = s;
  return TRUE;
}

// The count is zeroed before the lookup, so an invalid handle reports 0 bytes. After the backend
// runs, its count is passed on even when it fails.
BOOL ReadFile(HANDLE h, void* buffer, DWORD count, DWORD* got, void*) {
  if (got) *got = 0;
  SerialBackend* d = Find(h);
  if (!d) return FALSE;
  DWORD n = 0;
  const bool ok = d->Read(buffer, count, n);
  if (got) *got = n;
  return ok ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* written, void*) {
  if (written) *written = 0;
  SerialBackend* d = Find(h);
  if (!d) return FALSE;
  DWORD n = 0;
  const bool ok = d->Write(buffer, count, n);
  if (written) *written = n;
  return ok ? TRUE : FALSE;
}

BOOL ArmCommWake(HANDLE h, std::function<void()> wake) {
  SerialBackend* d = Find(h);
  return d && d->ArmWake(std::move(wake)) ? TRUE : FALSE;
}

void CancelCommWake(HANDLE h) {
  if (SerialBackend* d = Find(h)) d->DisarmWake();
}

BOOL CommShowsOutputDrain(HANDLE h) {
  SerialBackend* d = Find(h);
  return d && d->ShowsOutputDrain() ? TRUE : FALSE;
}

// The entry is erased before DisarmWake and Close, so a call made during them with this handle
// already finds it closed. The backend is destroyed when `device` leaves scope.
BOOL CloseHandle(HANDLE h) {
  auto& handles = Handles();
  auto it = handles.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE, "The handle is invalid.");
    return FALSE;
  }
  std::unique_ptr<SerialBackend> device = std::move(it->second);
  handles.erase(it);
  device->DisarmWake();
  device->Close();
  return TRUE;
}

}  // namespace platform
