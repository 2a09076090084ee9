// The serial communications calls that the port component makes, declared in
// our own words. On Linux they run over termios (or a simulated port that a
// test registers); the Windows build forwards real ports to the system.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = int;
using HANDLE = void*;

// The constants carry the comm API's values under names of our own: the
// system's header defines its spellings (PURGE_RXCLEAR, TRUE ...) as macros,
// which would rewrite any declaration of the same name, so a Windows file can
// include windows.h before or after this header. The spellings of the API's
// documentation, for code that never sees windows.h, are in comm_api_names.h.

inline HANDLE const InvalidHandleValue = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// CreateFileA access, sharing and creation values.
constexpr DWORD AccessGenericRead = 0x80000000u;
constexpr DWORD AccessGenericWrite = 0x40000000u;
constexpr DWORD CreationOpenExisting = 3;

// PurgeComm flags.
constexpr DWORD PurgeTxAbort = 0x0001;
constexpr DWORD PurgeRxAbort = 0x0002;
constexpr DWORD PurgeTxClear = 0x0004;
constexpr DWORD PurgeRxClear = 0x0008;

// EscapeCommFunction codes.
constexpr DWORD EscapeSetXoff = 1;
constexpr DWORD EscapeSetXon = 2;
constexpr DWORD EscapeSetRts = 3;
constexpr DWORD EscapeClrRts = 4;
constexpr DWORD EscapeSetDtr = 5;
constexpr DWORD EscapeClrDtr = 6;
constexpr DWORD EscapeSetBreak = 8;
constexpr DWORD EscapeClrBreak = 9;

// GetCommModemStatus bits.
constexpr DWORD ModemCtsOn = 0x0010;
constexpr DWORD ModemDsrOn = 0x0020;
constexpr DWORD ModemRingOn = 0x0040;
constexpr DWORD ModemRlsdOn = 0x0080;

// Event bits the component keeps in CommEvent.
constexpr DWORD EventRxChar = 0x0001;
constexpr DWORD EventCts = 0x0008;
constexpr DWORD EventDsr = 0x0010;
constexpr DWORD EventRlsd = 0x0020;
constexpr DWORD EventRing = 0x0100;

// ClearCommError error flags.
constexpr DWORD LineErrorRxOver = 0x0001;
constexpr DWORD LineErrorOverrun = 0x0002;
constexpr DWORD LineErrorRxParity = 0x0004;
constexpr DWORD LineErrorFrame = 0x0008;
constexpr DWORD LineErrorBreak = 0x0010;

// DCB values.
constexpr BYTE ParityNone = 0;
constexpr BYTE ParityOdd = 1;
constexpr BYTE ParityEven = 2;
constexpr BYTE ParityMark = 3;
constexpr BYTE ParitySpace = 4;
constexpr BYTE StopBitsOne = 0;
constexpr BYTE StopBitsOneAndHalf = 1;
constexpr BYTE StopBitsTwo = 2;
constexpr DWORD DtrControlDisable = 0;
constexpr DWORD DtrControlEnable = 1;
constexpr DWORD DtrControlHandshake = 2;
constexpr DWORD RtsControlDisable = 0;
constexpr DWORD RtsControlEnable = 1;
constexpr DWORD RtsControlHandshake = 2;
constexpr DWORD RtsControlToggle = 3;

// Error codes kept by GetLastError.
constexpr DWORD ErrorSuccess = 0;
constexpr DWORD ErrorFileNotFound = 2;
constexpr DWORD ErrorAccessDenied = 5;
constexpr DWORD ErrorInvalidHandle = 6;
constexpr DWORD ErrorBadCommand = 22;
constexpr DWORD ErrorGenFailure = 31;
constexpr DWORD ErrorSharingViolation = 32;
constexpr DWORD ErrorInvalidParameter = 87;
constexpr DWORD ErrorOperationAborted = 995;
// A serial write that ended because its time-out passed.
constexpr DWORD ErrorCounterTimeout = 1121;
constexpr DWORD ErrorDeviceRemoved = 1617;

// Line settings of a port. The bit fields are plain members here; their
// meaning and value ranges are those of the comm API.
struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD fBinary = 0;
  DWORD fParity = 0;
  DWORD fOutxCtsFlow = 0;
  DWORD fOutxDsrFlow = 0;
  DWORD fDtrControl = 0;
  DWORD fDsrSensitivity = 0;
  DWORD fTXContinueOnXoff = 0;
  DWORD fOutX = 0;
  DWORD fInX = 0;
  DWORD fErrorChar = 0;
  DWORD fNull = 0;
  DWORD fRtsControl = 0;
  DWORD fAbortOnError = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 8;
  BYTE Parity = ParityNone;
  BYTE StopBits = StopBitsOne;
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

struct COMSTAT {
  DWORD fCtsHold = 0;
  DWORD fDsrHold = 0;
  DWORD fRlsdHold = 0;
  DWORD fXoffHold = 0;
  DWORD fXoffSent = 0;
  DWORD fEof = 0;
  DWORD fTxim = 0;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
};

HANDLE CreateFileA(const char* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
BOOL GetCommState(HANDLE hFile, DCB* lpDCB);
BOOL SetCommState(HANDLE hFile, DCB* lpDCB);
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
BOOL ClearCommError(HANDLE hFile, DWORD* lpErrors, COMSTAT* lpStat);
BOOL GetCommModemStatus(HANDLE hFile, DWORD* lpModemStat);
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped);
BOOL CloseHandle(HANDLE hObject);

// Not a call of the system's: whether ClearCommError shows a held line
// draining on this port. FALSE on a Windows port, whose queue reads empty
// after a write that its time-out cut short, and for a handle not open.
BOOL CommShowsOutputDrain(HANDLE hFile);

DWORD GetLastError();
void SetLastError(DWORD code);
// The system's own words for the last failure ("Permission denied", ...),
// kept beside the code so that the console can tell the operator why.
std::string LastErrorText();
void SetLastError(DWORD code, std::string text);

}  // namespace platform
