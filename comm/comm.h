// TComm: the serial port component. It owns one port handle, applies the
// line settings, drives DTR and RTS, and polls the port on a 10 ms timer,
// raising events for received bytes, modem-line changes and line errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/comm_api.h"
#include "toolkit/component.h"
#include "toolkit/timer.h"

namespace comm {

using platform::DWORD;
using toolkit::TComponent;
using toolkit::TNotifyEvent;
using toolkit::TObject;

// clang-format off
enum TComPortNumber : std::uint8_t {
  pnCOM1, pnCOM2, pnCOM3, pnCOM4, pnCOM5, pnCOM6, pnCOM7, pnCOM8,
  pnCOM9, pnCOM10, pnCOM11, pnCOM12, pnCOM13, pnCOM14, pnCOM15, pnCOM16,
};
// clang-format on
using TBaudRate = std::int32_t;
enum THwHandShaking : std::uint8_t { hhNone, hhNoneRTSON, hhRTSCTS };
enum TSwHandShaking : std::uint8_t { shNone, shXonXoff };
enum TDataBits : std::uint8_t { DB5, DB6, DB7, DB8 };
enum TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum TStopBits : std::uint8_t { SB1, SB1_5, SB2 };

// 8-bit text with its own length; zero bytes are ordinary characters.
using AnsiString = std::string;
// A byte array handed out by value; a copy never changes afterwards.
using DynamicArray = std::vector<unsigned char>;

using TCommEventMask = std::function<void(TObject* Sender, DWORD EventMask)>;

// An event of the component that is assigned like a plain handler and tells
// the component when it is: the poll may rest only while nobody listens.
class TCommEventSlot {
 public:
  explicit TCommEventSlot(std::function<void()> changed) : changed_(std::move(changed)) {}
  TCommEventSlot(const TCommEventSlot&) = delete;
  TCommEventSlot& operator=(const TCommEventSlot&) = delete;

  template <typename F>
  TCommEventSlot& operator=(F&& handler) {
    handler_ = std::forward<F>(handler);
    changed_();
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler_); }
  void operator()(TObject* Sender, DWORD EventMask) const { handler_(Sender, EventMask); }

 private:
  TCommEventMask handler_;
  std::function<void()> changed_;
};

constexpr int InBufferSize = 8192;

// Where the constructor takes its port and speed from: the selected
// positions of the main window's port and baud-rate lists.
struct TCommSelection {
  int PortIndex = 0;
  int BaudIndex = 3;
};

class TComm : public TComponent {
 public:
  TComm(TComponent* AOwner, TCommSelection selection);
  ~TComm() override;

  // --- lifecycle (settings and opening) ---
  bool PortOpen() const { return FPortOpen; }
  void SetPortOpen(bool value);
  void OpenComm();
  void CloseComm();
  void _SetCommState();

  TComPortNumber CommPort() const { return FCommPort; }
  void SetCommPort(TComPortNumber value);
  TBaudRate BaudRate() const { return FBaudRate; }
  void SetBaudRate(TBaudRate value);
  THwHandShaking GetHwHandShaking() const { return FHwHandShaking; }
  void SetHwHandShaking(THwHandShaking value);
  TSwHandShaking GetSwHandShaking() const { return FSwHandShaking; }
  void SetSwHandShaking(TSwHandShaking value);
  TDataBits DataBits() const { return FDataBits; }
  void SetDataBits(TDataBits value);
  TParity Parity() const { return FParity; }
  void SetParity(TParity value);
  TStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TStopBits value);
  bool GetDTRStatus() const { return FDTRStatus; }
  void SetDTRStatus(bool value);
  bool GetRTSStatus() const { return FRTSStatus; }
  void SetRTSStatus(bool value);

  // Bytes per read, 0 for all that is queued; used clamped into 0 ... 8192.
  int InputLen = 0;
  int RThreshold() const { return FRThreshold; }
  void SetRThreshold(int value);

  // --- receive side ---
  // While the poll rests these read the port afresh, as a tick would have.
  DWORD ReadCommEvent() const;
  DWORD ReadCommError() const;
  AnsiString ReadInputData();
  DynamicArray ReadInputByte();
  DWORD ReadInDataCount();
  void SetInDataCount(DWORD value);
  bool ReadCDHolding() const;
  bool ReadCTSHolding() const;
  bool ReadDSRHolding() const;
  bool ReadRIHolding() const;

  TNotifyEvent OnReceiveData;
  TCommEventSlot OnReceiveError{[this] { ListenersChanged(); }};
  TCommEventSlot OnModemStateChange{[this] { ListenersChanged(); }};

  // The poll rests while nothing can be observed: the port is quiet (no
  // bytes queued, no line error, or it is closed or lost) and no handler
  // listens for modem-line or error events. It then waits on the port
  // instead of ticking; bytes, an error or a hang-up run the tick at once
  // and the 10 ms cadence resumes until the port is quiet again. With
  // RM460_PLAIN_POLL=1 in the environment it never rests.
  bool PollResting() const { return FTimer->Resting(); }

  // --- output ---
  bool OutputChar(char c);
  bool OutputString(AnsiString s);
  bool OutputStringchar(const char* s);
  bool OutputByte(DynamicArray bytes);

  // The poll step; only the timer calls it.
  void ProcTimer(TObject* Sender);
  void GetModemState();
  void ReceiveData();
  void ModemStateChange(DWORD EventMask);
  void ReceiveError(DWORD EventMask);
  void ReadProcess();

  // The number of the block that ReadInputData and ReadInputByte hand out,
  // unique in the process (0 before any read). A read that brings nothing
  // new (an empty queue, an overflow, a failed read) hands back the previous
  // block under its old number, so a caller can tell it has seen it.
  std::uint64_t InputBlock() const { return FInputBlock; }
  // The loop time at which the component last found the receive queue
  // empty (0 before any): the line was silent then.
  std::uint64_t LastQuietMs() const { return FLastQuietMs; }
  // The poll goes on ticking for ms from now even where it could rest, so
  // that the line's falling silent that long is seen (LastQuietMs); 0 lets
  // it rest again at once.
  void WatchForSilence(std::uint32_t ms);

  // Why the last OpenComm failed, in the system's words ("" after a success),
  // and the device the port name resolved to; the console tells the operator.
  const std::string& LastOpenError() const { return FLastOpenError; }
  std::string DevicePath() const;
  // The line stopped working while open (the device vanished): raised once,
  // at the first poll whose port call fails. The handle is closed at that
  // moment, so that the device can come back under its own name; the
  // component is then closed (PortOpen false) and can be opened again.
  TNotifyEvent OnLineLost;
  bool LineLost() const { return FLineLost; }
  const std::string& LineLostReason() const { return FLineLostReason; }

  // The line does not take output (flow control held, a peer that stopped
  // reading): a write gave up after the port's write time-out. Until a poll
  // finds the output drained, the output operations fail at once without
  // writing, so that a stall costs the caller one time-out, not one per
  // byte. Where the port cannot show a drain (Windows), each output
  // operation instead probes the line with a short time-out, and the first
  // one that goes through whole ends the stall. OnOutputStalled is raised
  // when a stall begins, OnOutputResumed when it ends.
  TNotifyEvent OnOutputStalled;
  TNotifyEvent OnOutputResumed;
  bool OutputStalled() const { return FOutputStalled; }

  // For inspection by tests and the console's diagnostics.
  platform::HANDLE PortHandle() const { return FPortHandle; }
  toolkit::TTimer& Timer() { return *FTimer; }
  bool ParityCheck() const { return FParityCheck; }
  // "COM3" for pnCOM3.
  std::string DeviceName() const;

 private:
  struct ModemLine {
    DWORD statusBit;
    bool TComm::*holding;
    DWORD eventBit;
  };
  static const ModemLine kModemLines[4];

  // A handle is held and the line has not been lost: port calls can be made.
  bool Live() const;
  // One WriteFile of the output operations, with the stall rule above.
  bool Write(const void* bytes, DWORD count);
  // Lets go of a port whose device has gone.
  void LoseLine();
  // ClearCommError on the port, noting when it found the receive queue empty.
  bool ClearErrors(DWORD& errors, platform::COMSTAT& stat);
  // At the end of a tick: rests the poll if nothing can be observed.
  void RestIfQuiet();
  // The port has something to tell a resting poll.
  void PortReady();
  // A modem or error handler came or went.
  void ListenersChanged();
  // While resting, the modem lines and the error flags as a tick would
  // have read them: the getters poll on demand what the ticks no longer do.
  void RefreshModemState() const;
  void RefreshCommError() const;
  // Stores a changed line setting and applies it to a live port.
  template <typename T>
  void Apply(T& member, T value);

  toolkit::TTimer* FTimer;
  std::unique_ptr<unsigned char[]> FInBuffer;
  platform::HANDLE FPortHandle = nullptr;
  TComPortNumber FCommPort = pnCOM1;
  bool FPortOpen = false;
  TBaudRate FBaudRate = 0;
  bool FParityCheck = false;
  THwHandShaking FHwHandShaking = hhNone;
  TSwHandShaking FSwHandShaking = shNone;
  TDataBits FDataBits = DB8;
  TParity FParity = None;
  TStopBits FStopBits = SB1;
  int FRThreshold = 0;
  bool FDTRStatus = false;
  bool FRTSStatus = false;
  AnsiString FInput;
  DynamicArray FInputBytes;
  std::uint64_t FInputBlock = 0;
  std::uint64_t FLastQuietMs = 0;
  std::uint64_t FWatchUntilMs = 0;
  DWORD FCommEvent = 0;
  DWORD FCommError = 0;
  bool FCDHolding = false;
  bool FCTSHolding = false;
  bool FDSRHolding = false;
  bool FRIHolding = false;
  std::string FLastOpenError;
  bool FLineLost = false;
  std::string FLineLostReason;
  bool FOutputStalled = false;
  // The port cannot show a held line draining: writes probe it instead.
  bool FProbeStalledOutput = false;
  bool FMayRest = true;
};

}  // namespace comm
