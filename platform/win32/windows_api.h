// <windows.h> as the Win32 backends use it. Never include
// platform/keyboard_constants.h next to it: its VK_ names are macros here.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
