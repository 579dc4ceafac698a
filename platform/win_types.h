// The few Windows data types that the seams are written in, as plain C++
// types, so that the portable modules read like the Windows interfaces they
// were designed against without including a system header.
#pragma once

#include <cstdint>

namespace platform {

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using HWND = void*;
using HKL = void*;  // an input locale: the keyboard layout of a thread
using HANDLE = void*;
using HDESK = void*;
using PSID = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONG_PTR = std::uintptr_t;

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Same fields as the Windows message record; a backend copies it in and out.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// One keyboard record of SendInput (the Windows INPUT holds a union of which
// the seam uses only the keyboard member); a backend copies it into its own.
struct KEYBDINPUT {
  WORD wVk = 0;
  WORD wScan = 0;  // with KEYEVENTF_UNICODE: the UTF-16 code unit to type
  DWORD dwFlags = 0;
  DWORD time = 0;
  ULONG_PTR dwExtraInfo = 0;
};

struct INPUT {
  DWORD type = 0;  // INPUT_KEYBOARD
  KEYBDINPUT ki;
};

}  // namespace platform
