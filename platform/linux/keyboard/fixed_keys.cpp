/*
 * Holds the constant table of layout-independent keys that FixedKeys hands out as a span. Each
 * entry pairs a Windows virtual-key code and its extended flag with a keysym, an XKB key name and
 * a set-1 scan code, plus the Num Lock state in which a keypad key types what its virtual key
 * means. Several virtual keys appear twice, once without and once with the extended flag, naming
 * different physical keys (the keypad's and the navigation block's Page Up, left and right
 * Control), so a lookup must match both code and flag. Two entries carry keysym 0 and are found by
 * their XKB key name alone. Distinct virtual keys may also share a keysym or a key name: both PAUS
 * entries use XK_Pause, and KP0 serves the unextended Insert with Num Lock off and keypad 0 with
 * it on. A reverse lookup from a key of the keymap can therefore meet more than one entry.
 */
#include "platform/linux/keyboard/fixed_keys.h"

#include <X11/keysym.h>

namespace platform::linux_backend {
namespace {

using enum NumLockNeed;

// Without the extended flag the ten navigation keys, Clear and Delete are the
// keypad's (Num Lock off); with it they are the navigation block's.
constexpr FixedKey kFixedKeys[] = {
    {0x03, false, XK_Pause, "PAUS", 0x46, Any},  // VK_CANCEL: Break shares the Pause key
    {0x08, false, XK_BackSpace, "BKSP", 0x0E, Any},
    {0x09, false, XK_Tab, "TAB", 0x0F, Any},
    {0x0C, false, XK_KP_Begin, "KP5", 0x4C, Off},  // VK_CLEAR
    {0x0D, false, XK_Return, "RTRN", 0x1C, Any},
    {0x0D, true, XK_KP_Enter, "KPEN", 0x1C, Any},
    {0x10, false, XK_Shift_L, "LFSH", 0x2A, Any},
    {0x11, false, XK_Control_L, "LCTL", 0x1D, Any},
    {0x11, true, XK_Control_R, "RCTL", 0x1D, Any},
    {0x12, false, XK_Alt_L, "LALT", 0x38, Any},
    {0x12, true, 0, "RALT", 0x38, Any},
    {0x13, false, XK_Pause, "PAUS", 0x45, Any},
    {0x14, false, XK_Caps_Lock, "CAPS", 0x3A, Any},
    {0x1B, false, XK_Escape, "ESC", 0x01, Any},
    {0x20, false, XK_space, "SPCE", 0x39, Any},
    {0x21, false, XK_KP_Prior, "KP9", 0x49, Off},
    {0x21, true, XK_Prior, "PGUP", 0x49, Any},
    {0x22, false, XK_KP_Next, "KP3", 0x51, Off},
    {0x22, true, XK_Next, "PGDN", 0x51, Any},
    {0x23, false, XK_KP_End, "KP1", 0x4F, Off},
    {0x23, true, XK_End, "END", 0x4F, Any},
    {0x24, false, XK_KP_Home, "KP7", 0x47, Off},
    {0x24, true, XK_Home, "HOME", 0x47, Any},
    {0x25, false, XK_KP_Left, "KP4", 0x4B, Off},
    {0x25, true, XK_Left, "LEFT", 0x4B, Any},
    {0x26, false, XK_KP_Up, "KP8", 0x48, Off},
    {0x26, true, XK_Up, "UP", 0x48, Any},
    {0x27, false, XK_KP_Right, "KP6", 0x4D, Off},
    {0x27, true, XK_Right, "RGHT", 0x4D, Any},
    {0x28, false, XK_KP_Down, "KP2", 0x50, Off},
    {0x28, true, XK_Down, "DOWN", 0x50, Any},
    {0x2A, false, XK_Print, "PRSC", 0x00, Any},  // VK_PRINT: Windows knows no scan code for it
    {0x2C, false, XK_Print, "PRSC", 0x54, Any},  // VK_SNAPSHOT
    {0x2D, false, XK_KP_Insert, "KP0", 0x52, Off},
    {0x2D, true, XK_Insert, "INS", 0x52, Any},
    {0x2E, false, XK_KP_Delete, "KPDL", 0x53, Off},
    {0x2E, true, XK_Delete, "DELE", 0x53, Any},
    {0x2F, false, XK_Help, "HELP", 0x63, Any},
    {0x5B, false, XK_Super_L, "LWIN", 0x5B, Any},
    {0x5C, false, XK_Super_R, "RWIN", 0x5C, Any},
    {0x5D, false, XK_Menu, "COMP", 0x5D, Any},
    {0x60, false, XK_KP_0, "KP0", 0x52, On},
    {0x61, false, XK_KP_1, "KP1", 0x4F, On},
    {0x62, false, XK_KP_2, "KP2", 0x50, On},
    {0x63, false, XK_KP_3, "KP3", 0x51, On},
    {0x64, false, XK_KP_4, "KP4", 0x4B, On},
    {0x65, false, XK_KP_5, "KP5", 0x4C, On},
    {0x66, false, XK_KP_6, "KP6", 0x4D, On},
    {0x67, false, XK_KP_7, "KP7", 0x47, On},
    {0x68, false, XK_KP_8, "KP8", 0x48, On},
    {0x69, false, XK_KP_9, "KP9", 0x49, On},
    {0x6A, false, XK_KP_Multiply, "KPMU", 0x37, Any},
    {0x6B, false, XK_KP_Add, "KPAD", 0x4E, Any},
    {0x6D, false, XK_KP_Subtract, "KPSU", 0x4A, Any},
    {0x6E, false, XK_KP_Decimal, "KPDL", 0x53, On},
    {0x6F, false, XK_KP_Divide, "KPDV", 0x35, Any},
    {0x70, false, XK_F1, "FK01", 0x3B, Any},
    {0x71, false, XK_F2, "FK02", 0x3C, Any},
    {0x72, false, XK_F3, "FK03", 0x3D, Any},
    {0x73, false, XK_F4, "FK04", 0x3E, Any},
    {0x74, false, XK_F5, "FK05", 0x3F, Any},
    {0x75, false, XK_F6, "FK06", 0x40, Any},
    {0x76, false, XK_F7, "FK07", 0x41, Any},
    {0x77, false, XK_F8, "FK08", 0x42, Any},
    {0x78, false, XK_F9, "FK09", 0x43, Any},
    {0x79, false, XK_F10, "FK10", 0x44, Any},
    {0x7A, false, XK_F11, "FK11", 0x57, Any},
    {0x7B, false, XK_F12, "FK12", 0x58, Any},
    {0x7C, false, XK_F13, "FK13", 0x64, Any},
    {0x7D, false, XK_F14, "FK14", 0x65, Any},
    {0x7E, false, XK_F15, "FK15", 0x66, Any},
    {0x7F, false, XK_F16, "FK16", 0x67, Any},
    {0x80, false, XK_F17, "FK17", 0x68, Any},
    {0x81, false, XK_F18, "FK18", 0x69, Any},
    {0x82, false, XK_F19, "FK19", 0x6A, Any},
    {0x83, false, XK_F20, "FK20", 0x6B, Any},
    {0x84, false, XK_F21, "FK21", 0x6C, Any},
    {0x85, false, XK_F22, "FK22", 0x6D, Any},
    {0x86, false, XK_F23, "FK23", 0x6E, Any},
    {0x87, false, XK_F24, "FK24", 0x76, Any},
    {0x90, false, XK_Num_Lock, "NMLK", 0x45, Any},
    {0x91, false, XK_Scroll_Lock, "SCLK", 0x46, Any},
    {0xA0, false, XK_Shift_L, "LFSH", 0x2A, Any},
    {0xA1, false, XK_Shift_R, "RTSH", 0x36, Any},
    {0xA2, false, XK_Control_L, "LCTL", 0x1D, Any},
    {0xA3, false, XK_Control_R, "RCTL", 0x1D, Any},
    {0xA4, false, XK_Alt_L, "LALT", 0x38, Any},
    {0xA5, false, 0, "RALT", 0x38, Any},
};

}  // namespace

// The span covers the whole table in its declared order. The table has static storage, so the span
// stays valid for the whole run.
std::span<const FixedKey> FixedKeys() {
  return kFixedKeys;
}

}  // namespace platform::linux_backend
