/*
 * Replays recorded keyboard calls as a focused window would receive them. TypedTextOf walks the
 * calls in order, tracks Shift, Control and Alt from their own key events, and renders each
 * key-down as text, a dead-key marker or a chord label. KeysHeldDownOf keeps the last down or up
 * state of each key. From SendInput, only calls that succeeded count, and only their Unicode
 * records.
 */
#include "tests/fakes/received_text.h"

#include <array>
#include <cstdio>

#include "platform/keyboard_constants.h"
#include "tests/fakes/ansi_text.h"
#include "tests/fakes/de_layout.h"
#include "tests/fakes/us_layout.h"

namespace fakes {
namespace {

// The generic key and both its left and right variants count alike.
bool IsShift(BYTE vk) {
  return vk == VK_SHIFT || vk == 0xA0 || vk == 0xA1;
}
bool IsControl(BYTE vk) {
  return vk == VK_CONTROL || vk == 0xA2 || vk == 0xA3;
}
bool IsAlt(BYTE vk) {
  return vk == VK_MENU || vk == 0xA4 || vk == 0xA5;
}

constexpr BYTE VK_PACKET = 0xE7;  // what Unicode input records arrive as

// The US layout has no AltGr characters, so asking it with altGr always gives '\0'.
char CharacterOf(Layout layout, BYTE vk, bool shift, bool altGr) {
  if (layout == Layout::de) return de_layout::CharacterOf(vk, shift, altGr);
  return altGr ? '\0' : us_layout::CharacterOf(vk, shift);
}

std::string Hex2(BYTE value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value));
  return buffer;
}

}  // namespace

std::string TypedTextOf(const std::vector<KeyboardCall>& calls, Layout layout) {
  std::string typed;
  bool shift = false;
  bool control = false;
  bool alt = false;
  for (const KeyboardCall& call : calls) {
    // A Unicode record adds its UTF-16 unit on key-down; its key-up adds nothing.
    if (call.function == KeyboardFunction::SendInput && call.result != 0) {
      for (const KEYBDINPUT& input : call.inputs) {
        const bool unicodeDown =
            (input.dwFlags & KEYEVENTF_UNICODE) != 0 && (input.dwFlags & KEYEVENTF_KEYUP) == 0;
        if (unicodeDown) typed += Utf8FromUnit(input.wScan);
      }
      continue;
    }
    if (call.function != KeyboardFunction::keybd_event) continue;
    const KeyEvent e{static_cast<BYTE>(call.args[0]), static_cast<BYTE>(call.args[1]),
                     static_cast<DWORD>(call.args[2])};
    const bool down = (e.flags & KEYEVENTF_KEYUP) == 0;
    if (IsShift(e.vk)) {
      shift = down;
    } else if (IsControl(e.vk)) {
      control = down;
    } else if (IsAlt(e.vk)) {
      alt = down;
    } else if (down && layout == Layout::de && de_layout::IsDeadKey(e.vk) && !control && !alt) {
      typed +=
          "<dead " +
          Utf8FromAnsi(std::string(1, static_cast<char>(de_layout::CharacterCodeOf(e.vk) & 0xFF))) +
          ">";
    } else if (const char altGr = CharacterOf(layout, e.vk, shift, true);
               down && control && alt && altGr != '\0') {
      typed += Utf8FromAnsi(std::string(1, altGr));
    } else if (down) {
      const char plain = CharacterOf(layout, e.vk, false, false);
      // The key's label is its printable ASCII character, "space", or its hex code. For example,
      // Control and Shift down over a key whose unshifted character is 'x' give "<C-S-x>", with
      // the prefixes always in the order C-, A-, S-.
      const std::string key = plain > ' ' && plain < 0x7F ? std::string(1, plain)
                              : plain == ' '              ? "space"
                                                          : "vk " + Hex2(e.vk);
      if (control || alt) {
        typed += '<';
        if (control) typed += "C-";
        if (alt) typed += "A-";
        if (shift) typed += "S-";
        typed += key + '>';
      } else if (const char c = CharacterOf(layout, e.vk, shift, false); c != '\0') {
        typed += Utf8FromAnsi(std::string(1, c));
      } else {
        // A key with no character in this layout, even with Shift, shows as "<vk 0x..>".
        typed += "<vk " + Hex2(e.vk) + ">";
      }
    }
  }
  return typed;
}

std::vector<BYTE> KeysHeldDownOf(const std::vector<KeyboardCall>& calls) {
  std::array<bool, 256> down{};
  // Unicode records are balanced as a count: two downs and one up leave VK_PACKET held.
  int unicodeDown = 0;  // records down without their key-up
  for (const KeyboardCall& call : calls) {
    if (call.function == KeyboardFunction::keybd_event) {
      down[call.args[0] & 0xFF] = (call.args[2] & KEYEVENTF_KEYUP) == 0;
    } else if (call.function == KeyboardFunction::SendInput && call.result != 0) {
      for (const KEYBDINPUT& input : call.inputs) {
        if ((input.dwFlags & KEYEVENTF_UNICODE) == 0) continue;
        unicodeDown += (input.dwFlags & KEYEVENTF_KEYUP) == 0 ? 1 : -1;
      }
    }
  }
  if (unicodeDown > 0) down[VK_PACKET] = true;
  std::vector<BYTE> held;
  for (int vk = 0; vk < 256; ++vk) {
    if (down[static_cast<std::size_t>(vk)]) held.push_back(static_cast<BYTE>(vk));
  }
  return held;
}

}  // namespace fakes
