/*
 * Opens a real port by the name CreateFileA was given. The name is normalized and resolved to a
 * device path, a lock file is taken for that path, and then the device is opened. LockedPort wraps
 * the opened port so that the lock lasts as long as the port does. Its device calls are passed
 * straight to the port.
 */
#include <functional>
#include <memory>
#include <utility>

#include "platform/paths.h"
#include "platform/serial/com_name.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/device_lock.h"
#include "platform/serial/serial_backend.h"
#include "platform/serial/serial_port_posix.h"

namespace platform {
namespace {

// A port together with the lock file that keeps other serial programs off it
// while it is open.
class LockedPort final : public SerialBackend {
 public:
  LockedPort(std::unique_ptr<SerialBackend> port, DeviceLock lock)
      : port_(std::move(port)), lock_(std::move(lock)) {}

  bool Setup(DWORD inQueue, DWORD outQueue) override { return port_->Setup(inQueue, outQueue); }
  bool Purge(DWORD flags) override { return port_->Purge(flags); }
  bool GetState(DCB& dcb) override { return port_->GetState(dcb); }
  bool SetState(const DCB& dcb) override { return port_->SetState(dcb); }
  bool Escape(DWORD function) override { return port_->Escape(function); }
  bool ClearError(DWORD& errors, COMSTAT& stat) override { return port_->ClearError(errors, stat); }
  bool GetModemStatus(DWORD& status) override { return port_->GetModemStatus(status); }
  bool Read(void* buffer, DWORD count, DWORD& got) override {
    return port_->Read(buffer, count, got);
  }
  bool Write(const void* buffer, DWORD count, DWORD& written) override {
    return port_->Write(buffer, count, written);
  }
  // The wake is moved on, since the port may keep it.
  bool ArmWake(std::function<void()> wake) override { return port_->ArmWake(std::move(wake)); }
  void DisarmWake() override { port_->DisarmWake(); }
  // The port is closed before the lock is released, so a program that takes the lock next never
  // finds the port still open.
  void Close() override {
    port_->Close();
    lock_.Release();
  }

 private:
  std::unique_ptr<SerialBackend> port_;
  DeviceLock lock_;
};

}  // namespace

std::unique_ptr<SerialBackend> OpenSystemDevice(const std::string& given) {
  // "\\.\COM3" is the Windows device namespace: here it names COM3.
  const std::string name = StripDeviceNamespace(given);
  // A name with no COM digits, such as a device path, is used as given; a COM-style name is
  // normalized first.
  const std::string device = ComPortDigits(name).empty() ? name : NormalizeDeviceName(name);
  const std::string path = ResolveComDevice(device);
  // An empty path means no device answers to the name.
  if (path.empty()) {
    SetLastError(ErrorFileNotFound,
                 "no serial device is " + device + " (rm460-console --list-ports lists them)");
    return nullptr;
  }
  const SerialRoots roots = SystemSerialRoots();
  DeviceLock lock;
  // The lock file is named from the device path relative to roots.dev and placed under roots.lock.
  // The refusal text tells the operator why the lock was not taken.
  if (!lock.Take(roots.lock, LockFileName(path, roots.dev))) {
    SetLastError(ErrorAccessDenied, path + ": " + lock.Refusal());
    return nullptr;
  }
  std::unique_ptr<SerialBackend> port = OpenPosixSerialPort(path);
  if (!port) return nullptr;  // the lock goes with `lock`, the error stays
  return std::make_unique<LockedPort>(std::move(port), std::move(lock));
}

}  // namespace platform
