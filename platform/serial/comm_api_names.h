// The comm API's constants in the spelling of its documentation
// (PURGE_RXCLEAR, SETDTR, ERROR_ACCESS_DENIED ...), for the port component,
// the POSIX and simulated backends and their tests. A file that includes
// windows.h must not include this one: the system's macros of the same names
// would rewrite these declarations. The values are defined once, in
// comm_api.h.
#pragma once

#include "platform/serial/comm_api.h"

namespace platform {

// BOOL is int, so these match the TRUE/FALSE returns of comm_api.cpp.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// An inline variable, so every file including this header shares one object, the pointer made from
// -1.
inline HANDLE const INVALID_HANDLE_VALUE = InvalidHandleValue;

// CreateFileA in comm_api.cpp ignores these; they are kept so callers can pass the usual
// arguments.
constexpr DWORD GENERIC_READ = AccessGenericRead;
constexpr DWORD GENERIC_WRITE = AccessGenericWrite;
constexpr DWORD OPEN_EXISTING = CreationOpenExisting;

// The flags are separate bits and may be combined: PURGE_RXCLEAR | PURGE_TXCLEAR is 0x000C.
constexpr DWORD PURGE_TXABORT = PurgeTxAbort;
constexpr DWORD PURGE_RXABORT = PurgeRxAbort;
constexpr DWORD PURGE_TXCLEAR = PurgeTxClear;
constexpr DWORD PURGE_RXCLEAR = PurgeRxClear;

// These are single codes, not bits, so only one is passed per EscapeCommFunction call.
constexpr DWORD SETXOFF = EscapeSetXoff;
constexpr DWORD SETXON = EscapeSetXon;
constexpr DWORD SETRTS = EscapeSetRts;
constexpr DWORD CLRRTS = EscapeClrRts;
constexpr DWORD SETDTR = EscapeSetDtr;
constexpr DWORD CLRDTR = EscapeClrDtr;
constexpr DWORD SETBREAK = EscapeSetBreak;
constexpr DWORD CLRBREAK = EscapeClrBreak;

// Bits that GetCommModemStatus ORs together; a backend reporting CTS and DSR gives 0x0030.
constexpr DWORD MS_CTS_ON = ModemCtsOn;
constexpr DWORD MS_DSR_ON = ModemDsrOn;
constexpr DWORD MS_RING_ON = ModemRingOn;
constexpr DWORD MS_RLSD_ON = ModemRlsdOn;

constexpr DWORD EV_RXCHAR = EventRxChar;
constexpr DWORD EV_CTS = EventCts;
constexpr DWORD EV_DSR = EventDsr;
constexpr DWORD EV_RLSD = EventRlsd;
constexpr DWORD EV_RING = EventRing;

// Bits ORed into the errors that ClearCommError returns.
constexpr DWORD CE_RXOVER = LineErrorRxOver;
constexpr DWORD CE_OVERRUN = LineErrorOverrun;
constexpr DWORD CE_RXPARITY = LineErrorRxParity;
constexpr DWORD CE_FRAME = LineErrorFrame;
constexpr DWORD CE_BREAK = LineErrorBreak;

// DcbToTermios rejects Parity above SPACEPARITY and StopBits above TWOSTOPBITS, so these are the
// full accepted ranges.
constexpr BYTE NOPARITY = ParityNone;
constexpr BYTE ODDPARITY = ParityOdd;
constexpr BYTE EVENPARITY = ParityEven;
constexpr BYTE MARKPARITY = ParityMark;
constexpr BYTE SPACEPARITY = ParitySpace;
constexpr BYTE ONESTOPBIT = StopBitsOne;
constexpr BYTE ONE5STOPBITS = StopBitsOneAndHalf;
constexpr BYTE TWOSTOPBITS = StopBitsTwo;
constexpr DWORD DTR_CONTROL_DISABLE = DtrControlDisable;
constexpr DWORD DTR_CONTROL_ENABLE = DtrControlEnable;
constexpr DWORD DTR_CONTROL_HANDSHAKE = DtrControlHandshake;
constexpr DWORD RTS_CONTROL_DISABLE = RtsControlDisable;
constexpr DWORD RTS_CONTROL_ENABLE = RtsControlEnable;
constexpr DWORD RTS_CONTROL_HANDSHAKE = RtsControlHandshake;
constexpr DWORD RTS_CONTROL_TOGGLE = RtsControlToggle;

constexpr DWORD ERROR_SUCCESS = ErrorSuccess;
constexpr DWORD ERROR_FILE_NOT_FOUND = ErrorFileNotFound;
constexpr DWORD ERROR_ACCESS_DENIED = ErrorAccessDenied;
constexpr DWORD ERROR_INVALID_HANDLE = ErrorInvalidHandle;
constexpr DWORD ERROR_BAD_COMMAND = ErrorBadCommand;
constexpr DWORD ERROR_GEN_FAILURE = ErrorGenFailure;
constexpr DWORD ERROR_SHARING_VIOLATION = ErrorSharingViolation;
constexpr DWORD ERROR_INVALID_PARAMETER = ErrorInvalidParameter;
constexpr DWORD ERROR_OPERATION_ABORTED = ErrorOperationAborted;
constexpr DWORD ERROR_DEVICE_REMOVED = ErrorDeviceRemoved;

}  // namespace platform
