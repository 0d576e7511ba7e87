#pragma once

// The ids of the standard buttons: a dialog or message box ends with the id
// of the button that closed it.
namespace fw::button {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace fw::button
