#include "comm/comm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "platform/serial/comm_api_names.h"
#include "platform/serial/readiness.h"
#include "platform/trace_mark.h"
#include "toolkit/event_loop.h"

namespace comm {
namespace {

constexpr TBaudRate kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400};
constexpr int kPortChoices = 8;  // the list positions that name a port: COM1 ... COM8
constexpr std::uint32_t kPollIntervalMs = 10;
constexpr DWORD kQueueSize = 8192;
// Block numbers are unique across components, so a new component's first
// block is never taken for one its predecessor handed out.
std::uint64_t lastInputBlock = 0;

// RM460_PLAIN_POLL=1 keeps the poll ticking every 10 ms, never resting: the
// tests run once in each way, and it rules the rest out when a fault is hunted.
bool PlainPollForced() {
  const char* value = std::getenv("RM460_PLAIN_POLL");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

// The modem lines in the order they are polled, with the status bit that
// reports them and the event bit they stand for in CommEvent.
const TComm::ModemLine TComm::kModemLines[] = {
    {platform::MS_RLSD_ON, &TComm::FCDHolding, platform::EV_RLSD},
    {platform::MS_DSR_ON, &TComm::FDSRHolding, platform::EV_DSR},
    {platform::MS_RING_ON, &TComm::FRIHolding, platform::EV_RING},
    {platform::MS_CTS_ON, &TComm::FCTSHolding, platform::EV_CTS},
};

TComm::TComm(TComponent* AOwner, TCommSelection selection)
    : TComponent(AOwner),
      FTimer(new toolkit::TTimer(this)),
      FInBuffer(std::make_unique<unsigned char[]>(InBufferSize)),
      FMayRest(!PlainPollForced()) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kPollIntervalMs);
  FTimer->OnTimer = [this](TObject* Sender) { ProcTimer(Sender); };

  if (selection.PortIndex >= 0 && selection.PortIndex < kPortChoices) {
    FCommPort = static_cast<TComPortNumber>(selection.PortIndex);
  }
  // A baud position outside the list gives the usual 9600 rather than a
  // speed of 0 that no port accepts.
  const int baudChoices = static_cast<int>(std::size(kBaudRates));
  FBaudRate = selection.BaudIndex >= 0 && selection.BaudIndex < baudChoices
                  ? kBaudRates[selection.BaudIndex]
                  : 9600;
}

// A component that goes away with its port still open releases the port, so
// the device is free for the next one.
TComm::~TComm() {
  CloseComm();
}

bool TComm::Live() const {
  return FPortHandle != nullptr && !FLineLost;
}

bool TComm::ClearErrors(DWORD& errors, platform::COMSTAT& stat) {
  if (!platform::ClearCommError(FPortHandle, &errors, &stat)) return false;
  if (stat.cbInQue == 0) FLastQuietMs = toolkit::Application().NowMs();
  return true;
}

// --- lifecycle -------------------------------------------------------------

void TComm::SetPortOpen(bool value) {
  // Opening an already open component keeps its poll running: stopping it
  // would leave an open port that nobody reads.
  if (value && FPortOpen) {
    FTimer->SetEnabled(true);
    return;
  }
  FTimer->SetEnabled(false);
  if (value) {
    OpenComm();
  } else {
    CloseComm();
  }
}

std::string TComm::DeviceName() const {
  return "COM" + std::to_string(FCommPort + 1);
}

std::string TComm::DevicePath() const {
  return platform::ResolveComDevice(DeviceName());
}

void TComm::OpenComm() {
  // A second open would lose the handle already held.
  if (FPortHandle != nullptr) return;

  const std::string name = DeviceName();
  platform::HANDLE handle =
      platform::CreateFileA(name.c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE, 0,
                            nullptr, platform::OPEN_EXISTING, 0, nullptr);
  if (handle == platform::INVALID_HANDLE_VALUE) {
    FLastOpenError = platform::LastErrorText();
    return;
  }
  if (!platform::SetupComm(handle, kQueueSize, kQueueSize)) {
    FLastOpenError = platform::LastErrorText();
    platform::CloseHandle(handle);
    return;
  }
  FLastOpenError.clear();
  FLineLost = false;
  FLineLostReason.clear();
  FOutputStalled = false;
  FPortHandle = handle;
  FProbeStalledOutput = platform::CommShowsOutputDrain(FPortHandle) == platform::FALSE;

  platform::PurgeComm(FPortHandle, platform::PURGE_TXABORT | platform::PURGE_RXABORT |
                                       platform::PURGE_TXCLEAR | platform::PURGE_RXCLEAR);
  _SetCommState();
  // DTR is raised at every open; RTS follows the request, after the line
  // settings so that it overrides what the RTS mode just set.
  FDTRStatus = true;
  SetDTRStatus(FDTRStatus);
  SetRTSStatus(FRTSStatus);

  FPortOpen = true;
  FTimer->SetEnabled(true);
  // A poll that rested on the closed port has a port to watch again.
  FTimer->Resume();
}

void TComm::CloseComm() {
  // The state of a line that was lost goes with the owner's close, also
  // when the loss already let go of the handle.
  FLineLost = false;
  FLineLostReason.clear();
  FOutputStalled = false;
  if (FPortHandle == nullptr) return;
  platform::CloseHandle(FPortHandle);
  FPortOpen = false;
  FPortHandle = nullptr;
}

void TComm::LoseLine() {
  FLineLost = true;
  FLineLostReason = platform::LastErrorText();
  FOutputStalled = false;
  // Holding on to the handle of a vanished device would keep its name taken:
  // a USB adapter plugged back would come up under another one.
  platform::CloseHandle(FPortHandle);
  FPortHandle = nullptr;
  FPortOpen = false;
  if (OnLineLost) OnLineLost(this);
}

void TComm::_SetCommState() {
  // Only the fields below are ours; everything else stays as the port has it.
  platform::DCB dcb{};
  platform::GetCommState(FPortHandle, &dcb);

  dcb.BaudRate = static_cast<DWORD>(FBaudRate);
  dcb.fBinary = 1;
  dcb.Parity = static_cast<platform::BYTE>(FParity);
  FParityCheck = FParity != None;
  // The console runs without parity; with one configured the bit is still
  // received but not checked by the driver.
  if (FParityCheck) dcb.fParity = 0;

  switch (FHwHandShaking) {
    case hhNone:
      dcb.fRtsControl = platform::RTS_CONTROL_DISABLE;
      break;
    case hhNoneRTSON:
      dcb.fRtsControl = platform::RTS_CONTROL_ENABLE;
      break;
    case hhRTSCTS:
      dcb.fRtsControl = platform::RTS_CONTROL_HANDSHAKE;
      dcb.fOutxCtsFlow = 1;
      break;
  }
  if (FSwHandShaking == shXonXoff) {
    dcb.fOutX = 1;
    dcb.fInX = 1;
  }
  dcb.ByteSize = static_cast<platform::BYTE>(FDataBits + 5);
  dcb.StopBits = static_cast<platform::BYTE>(FStopBits);

  platform::SetCommState(FPortHandle, &dcb);
}

// --- settings --------------------------------------------------------------

template <typename T>
void TComm::Apply(T& member, T value) {
  if (member == value) return;
  member = value;
  if (Live()) _SetCommState();
}

void TComm::SetCommPort(TComPortNumber value) {
  FCommPort = value;
}
void TComm::SetBaudRate(TBaudRate value) {
  Apply(FBaudRate, value);
}
void TComm::SetHwHandShaking(THwHandShaking value) {
  Apply(FHwHandShaking, value);
}
void TComm::SetSwHandShaking(TSwHandShaking value) {
  Apply(FSwHandShaking, value);
}
void TComm::SetDataBits(TDataBits value) {
  Apply(FDataBits, value);
}
void TComm::SetParity(TParity value) {
  Apply(FParity, value);
}
void TComm::SetStopBits(TStopBits value) {
  Apply(FStopBits, value);
}

void TComm::SetDTRStatus(bool value) {
  FDTRStatus = value;
  if (Live())
    platform::EscapeCommFunction(FPortHandle, value ? platform::SETDTR : platform::CLRDTR);
}

void TComm::SetRTSStatus(bool value) {
  FRTSStatus = value;
  if (Live())
    platform::EscapeCommFunction(FPortHandle, value ? platform::SETRTS : platform::CLRRTS);
}

void TComm::SetRThreshold(int value) {
  FRThreshold = value;
}

// --- receive side ----------------------------------------------------------

void TComm::ProcTimer(TObject*) {
  platform::TraceMark("tick");
  // A closed port and a lost line have nothing to tell: the poll rests until
  // the port is opened again.
  if (FPortHandle == nullptr || FLineLost) {
    RestIfQuiet();
    return;
  }

  DWORD errors = 0;
  platform::COMSTAT stat{};
  if (!ClearErrors(errors, stat)) {
    // The handle is open but the device is gone: the flags and the queue
    // count mean nothing, so the tick ends here.
    LoseLine();
    RestIfQuiet();
    return;
  }
  FCommError = errors;
  if (FRThreshold > 0 && stat.cbInQue >= static_cast<DWORD>(FRThreshold)) ReceiveData();

  // Output resumes by itself once the driver holds nothing back any more.
  // Where the driver cannot show that, the next write tells instead.
  const bool drained = stat.cbOutQue == 0 && stat.fCtsHold == 0 && stat.fDsrHold == 0 &&
                       stat.fRlsdHold == 0 && stat.fXoffHold == 0;
  if (FOutputStalled && !FProbeStalledOutput && drained && Live()) {
    FOutputStalled = false;
    if (OnOutputResumed) OnOutputResumed(this);
  }

  // The handlers may have closed the port; what follows then finds nothing
  // to poll and reports the last known state.
  GetModemState();
  toolkit::Application().ProcessMessages();
  if (FCommEvent != 0) ModemStateChange(FCommEvent);
  toolkit::Application().ProcessMessages();
  // A read inside the data handler has replaced the flags of this tick.
  if (FCommError != 0) ReceiveError(FCommError);
  toolkit::Application().ProcessMessages();
  RestIfQuiet();
}

void TComm::RestIfQuiet() {
  if (!FMayRest || !FTimer->Enabled() || FTimer->Resting()) return;
  if (OnModemStateChange || OnReceiveError) return;
  // A line that holds its output is watched every tick until it drains.
  if (FOutputStalled && !FProbeStalledOutput) return;
  // The owner is waiting to learn whether the line falls silent.
  if (toolkit::Application().NowMs() < FWatchUntilMs) return;
  if (Live()) {
    // An error of this tick is not "quiet": the next tick replaces it, as it
    // would have without the rest.
    if (FCommError != 0) return;
    // The port says whether it has bytes or a hang-up now, or cannot be
    // waited on; then the poll goes on ticking.
    if (!platform::ArmCommWake(FPortHandle, [this] { PortReady(); })) return;
  }
  FTimer->Rest();
}

void TComm::WatchForSilence(std::uint32_t ms) {
  FWatchUntilMs = ms == 0 ? 0 : toolkit::Application().NowMs() + ms;
  if (ms != 0 && FTimer->Resting()) FTimer->Wake();
}

void TComm::PortReady() {
  platform::TraceMark("wake");
  FTimer->Wake();
}

void TComm::ListenersChanged() {
  if (!FTimer->Resting() || !(OnModemStateChange || OnReceiveError)) return;
  if (FPortHandle != nullptr) platform::CancelCommWake(FPortHandle);
  FTimer->Resume();
}

void TComm::RefreshModemState() const {
  if (FTimer->Resting()) const_cast<TComm*>(this)->GetModemState();
}

void TComm::RefreshCommError() const {
  if (!FTimer->Resting() || !Live()) return;
  DWORD errors = 0;
  platform::COMSTAT stat{};
  TComm* self = const_cast<TComm*>(this);
  if (self->ClearErrors(errors, stat)) self->FCommError = errors;
}

DWORD TComm::ReadCommEvent() const {
  RefreshModemState();
  return FCommEvent;
}

DWORD TComm::ReadCommError() const {
  RefreshCommError();
  return FCommError;
}

bool TComm::ReadCDHolding() const {
  RefreshModemState();
  return FCDHolding;
}
bool TComm::ReadCTSHolding() const {
  RefreshModemState();
  return FCTSHolding;
}
bool TComm::ReadDSRHolding() const {
  RefreshModemState();
  return FDSRHolding;
}
bool TComm::ReadRIHolding() const {
  RefreshModemState();
  return FRIHolding;
}

void TComm::GetModemState() {
  if (!Live()) return;
  DWORD status = 0;
  if (!platform::GetCommModemStatus(FPortHandle, &status)) return;
  for (const ModemLine& line : kModemLines) {
    bool& holding = this->*line.holding;
    const bool on = (status & line.statusBit) != 0;
    if (on && !holding) FCommEvent += line.eventBit;
    if (!on && holding) FCommEvent -= line.eventBit;
    holding = on;
  }
}

void TComm::ReceiveData() {
  if (OnReceiveData) OnReceiveData(this);
}

void TComm::ModemStateChange(DWORD EventMask) {
  if (OnModemStateChange) OnModemStateChange(this, EventMask);
}

void TComm::ReceiveError(DWORD EventMask) {
  if (OnReceiveError) OnReceiveError(this, EventMask);
}

void TComm::ReadProcess() {
  if (!Live()) return;
  DWORD errors = 0;
  platform::COMSTAT stat{};
  if (!ClearErrors(errors, stat)) return;
  FCommError = errors;
  if (stat.cbInQue == 0) return;

  // InputLen outside 0 ... 8192 is clamped into that range: a read never
  // asks for more than the buffer holds, and a negative length reads all.
  const int wanted = std::clamp(InputLen, 0, InBufferSize);
  const DWORD count = wanted != 0 ? static_cast<DWORD>(wanted) : stat.cbInQue;
  if (stat.cbInQue > static_cast<DWORD>(InBufferSize)) {
    // More than the buffer holds: drop the lot rather than deliver a part.
    platform::PurgeComm(FPortHandle, platform::PURGE_RXCLEAR);
    return;
  }

  DWORD got = 0;
  if (!platform::ReadFile(FPortHandle, FInBuffer.get(), count, &got, nullptr)) return;
  got = std::min(got, count);
  platform::TraceMark("read");
  FInput.assign(reinterpret_cast<const char*>(FInBuffer.get()), got);
  FInputBytes.assign(FInBuffer.get(), FInBuffer.get() + got);
  FInputBlock = ++lastInputBlock;
}

AnsiString TComm::ReadInputData() {
  ReadProcess();
  return FInput;
}

DynamicArray TComm::ReadInputByte() {
  ReadProcess();
  return FInputBytes;
}

DWORD TComm::ReadInDataCount() {
  if (!Live()) return 0;
  // The flags this call clears in the driver are deliberately not kept.
  DWORD errors = 0;
  platform::COMSTAT stat{};
  if (!ClearErrors(errors, stat)) return 0;
  return stat.cbInQue;
}

void TComm::SetInDataCount(DWORD value) {
  if (value == 0 && Live()) platform::PurgeComm(FPortHandle, platform::PURGE_RXCLEAR);
}

// --- output ----------------------------------------------------------------

bool TComm::Write(const void* bytes, DWORD count) {
  if (!Live()) return false;
  // A stalled line is written to only where a write is the one way to learn
  // that it takes output again; the port then gives the write a short
  // time-out, so that the probe costs the caller a few milliseconds.
  if (FOutputStalled && !FProbeStalledOutput) return false;
  DWORD written = 0;
  const bool ok =
      platform::WriteFile(FPortHandle, bytes, count, &written, nullptr) != platform::FALSE;
  if (ok && written >= count) {
    if (FOutputStalled) {
      FOutputStalled = false;
      if (OnOutputResumed) OnOutputResumed(this);
    }
    return true;
  }
  // A write that ran into its time-out (or came back short, which is how a
  // port's own write time-out ends) means the line holds its output.
  if ((ok || platform::GetLastError() == platform::ERROR_COUNTER_TIMEOUT) && !FOutputStalled) {
    FOutputStalled = true;
    // A resting poll would not see the line drain.
    if (FTimer->Resting() && !FProbeStalledOutput) FTimer->Resume();
    if (OnOutputStalled) OnOutputStalled(this);
  }
  return false;
}

bool TComm::OutputChar(char c) {
  return Write(&c, 1);
}

bool TComm::OutputString(AnsiString s) {
  return Write(s.data(), static_cast<DWORD>(s.size()));
}

bool TComm::OutputStringchar(const char* s) {
  return Write(s, static_cast<DWORD>(std::strlen(s)));
}

// The design passes the reference-counted array by value.
bool TComm::OutputByte(DynamicArray bytes) {  // NOLINT(performance-unnecessary-value-param)
  if (!Live()) return false;
  // Byte by byte; a failed byte does not stop the rest.
  for (unsigned char b : bytes) Write(&b, 1);
  return true;
}

}  // namespace comm
