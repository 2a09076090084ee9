// The values of PendingCommand: the command whose acknowledgement text
// (AckText) the next ACK shows. The command table says which command sets
// which value, and when.
#pragma once

#include <cstdint>

namespace protocol::pending {

inline constexpr std::uint32_t OutBill = 0;  // also the value at program start
inline constexpr std::uint32_t ClearCount = 1;
inline constexpr std::uint32_t ClearError = 2;
inline constexpr std::uint32_t ClearCountAndError = 3;
inline constexpr std::uint32_t KeyDisable = 4;
inline constexpr std::uint32_t KeyEnable = 5;
inline constexpr std::uint32_t ClearErrorRecord = 6;
inline constexpr std::uint32_t Calibration = 7;
inline constexpr std::uint32_t PasswordEnable = 8;
inline constexpr std::uint32_t PasswordDisable = 9;
// Single-bill stepping: a 'b' reply goes to the stepping branch.
inline constexpr std::uint32_t OutBillOne = 10;

}  // namespace protocol::pending
