/*
 * A fake of the Windows keyboard, message and message-box functions. It records each call, with
 * its arguments, result and calling thread, in one list under one mutex, and answers from the
 * German or US layout chosen. Key-state tables are kept per thread, and a test can override
 * GetKeyState, fail GetKeyboardState or SendInput, queue messages for PeekMessageA and act on
 * message boxes. Tests read the record through views: call texts, key events, boxes, and typed
 * text and held keys, the last two through received_text. NullKeyboard answers the layout queries
 * for the US layout and records nothing.
 */
#include "tests/fakes/recording_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/keyboard_constants.h"
#include "tests/fakes/ansi_text.h"
#include "tests/fakes/de_layout.h"
#include "tests/fakes/received_text.h"
#include "tests/fakes/us_layout.h"

namespace fakes {
namespace {

// Prints "0x" and at least the given number of uppercase hex digits: Hex(5, 2) gives "0x05", and
// wider values are not cut.
std::string Hex(std::uint64_t value, int digits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

// Escapes quote and backslash with a backslash, and prints control and non-ASCII bytes as \x with
// two hex digits: a line feed becomes "\x0A".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20 || code >= 0x7F) {
      out += "\\x" + Hex(code, 2).substr(2);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* NameOf(KeyboardFunction function) {
  switch (function) {
    case KeyboardFunction::keybd_event:
      return "keybd_event";
    case KeyboardFunction::MapVirtualKeyA:
      return "MapVirtualKeyA";
    case KeyboardFunction::VkKeyScanA:
      return "VkKeyScanA";
    case KeyboardFunction::GetKeyboardLayout:
      return "GetKeyboardLayout";
    case KeyboardFunction::GetKeyState:
      return "GetKeyState";
    case KeyboardFunction::GetKeyboardState:
      return "GetKeyboardState";
    case KeyboardFunction::SetKeyboardState:
      return "SetKeyboardState";
    case KeyboardFunction::PeekMessageA:
      return "PeekMessageA";
    case KeyboardFunction::TranslateMessage:
      return "TranslateMessage";
    case KeyboardFunction::DispatchMessageA:
      return "DispatchMessageA";
    case KeyboardFunction::SendInput:
      return "SendInput";
    case KeyboardFunction::MessageBoxA:
      return "MessageBoxA";
  }
  // Reached only for a value outside the enumerators, since the switch names each of them.
  return "?";
}

// What MapVirtualKeyA gives: the virtual-key to scan-code and to character
// mappings are known.
UINT MapVirtualKeyOf(Layout layout, UINT uCode, UINT uMapType) {
  // Codes from 256 up, and any other map type, give 0.
  if (uCode >= 256) return 0;
  const auto vk = static_cast<BYTE>(uCode);
  if (uMapType == MAPVK_VK_TO_VSC) {
    return layout == Layout::de ? de_layout::ScanCodeOf(vk) : us_layout::ScanCodeOf(vk);
  }
  if (uMapType == MAPVK_VK_TO_CHAR) {
    return layout == Layout::de ? de_layout::CharacterCodeOf(vk) : us_layout::CharacterCodeOf(vk);
  }
  return 0;
}

SHORT KeyScanOf(Layout layout, char ch) {
  return layout == Layout::de ? de_layout::KeyScanOf(ch) : us_layout::KeyScanOf(ch);
}

// Unicode records print as a code point with " up" or " down". Other records print as (vk, scan,
// flags), with the flags in decimal.
std::string InputText(const KEYBDINPUT& input) {
  if ((input.dwFlags & KEYEVENTF_UNICODE) != 0) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "U+%04X", static_cast<unsigned>(input.wScan));
    return std::string(unit) + ((input.dwFlags & KEYEVENTF_KEYUP) != 0 ? " up" : " down");
  }
  return "(" + Hex(input.wVk, 2) + ", " + Hex(input.wScan, 2) + ", " +
         std::to_string(input.dwFlags) + ")";
}

KeyboardCall Call(KeyboardFunction function, std::vector<std::uint64_t> args = {},
                  std::int64_t result = 0) {
  KeyboardCall call;
  call.function = function;
  call.args = std::move(args);
  call.result = result;
  return call;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const KeyEvent& e) {
  return os << "(" << Hex(e.vk, 2) << ", " << Hex(e.scan, 2) << ", " << e.flags << ")";
}

std::ostream& operator<<(std::ostream& os, const ShownBox& b) {
  return os << "box(" << Quoted(b.text) << ", " << Quoted(b.caption) << ", " << b.type
            << (b.owner == nullptr ? "" : ", with owner") << ")";
}

// Each case reads the args in the order its recording method stores them. VkKeyScanA and
// GetKeyState results are cast to 16 bits, so a result of -1 prints as 0xFFFF rather than as a
// sign-extended 64-bit value.
std::string KeyboardCall::Text() const {
  std::string out = NameOf(function);
  out += '(';
  switch (function) {
    case KeyboardFunction::keybd_event:
      out += Hex(args[0], 2) + ", " + Hex(args[1], 2) + ", " + std::to_string(args[2]) + ", " +
             std::to_string(args[3]) + ")";
      return out;
    case KeyboardFunction::MapVirtualKeyA:
      return out + Hex(args[0], 2) + ", " + std::to_string(args[1]) + ") -> " + Hex(result, 2);
    case KeyboardFunction::VkKeyScanA:
      return out + Hex(args[0], 2) + ") -> " + Hex(static_cast<std::uint16_t>(result), 4);
    case KeyboardFunction::GetKeyboardLayout:
      return out + std::to_string(args[0]) + ") -> " + Hex(result, 8);
    case KeyboardFunction::GetKeyState:
      return out + Hex(args[0], 2) + ") -> " + Hex(static_cast<std::uint16_t>(result), 4);
    case KeyboardFunction::GetKeyboardState:
      return out + ") -> " + std::to_string(result);
    case KeyboardFunction::SetKeyboardState:
      return out + ")";
    case KeyboardFunction::PeekMessageA:
      out += std::to_string(args[0]) + ", " + Hex(args[1], 3) + ", " + Hex(args[2], 3) + ", " +
             std::to_string(args[3]) + ") -> ";
      // Shows the id of the message found, or 0 when none matched.
      return out + (result == 0 ? "0" : Hex(message, 4));
    case KeyboardFunction::TranslateMessage:
    case KeyboardFunction::DispatchMessageA:
      return out + Hex(message, 4) + ")";
    case KeyboardFunction::MessageBoxA:
      return out + std::to_string(args[0]) + ", " + Quoted(boxText) + ", " + Quoted(boxCaption) +
             ", " + std::to_string(args[1]) + ")";
    case KeyboardFunction::SendInput: {
      out += std::to_string(args[0]) + ", [";
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        out += (i == 0 ? "" : ", ") + InputText(inputs[i]);
      }
      return out + "], " + std::to_string(args[1]) + ") -> " + std::to_string(result);
    }
  }
  return out + ")";
}

// Every caller already holds mutex_.
void RecordingKeyboard::Record(KeyboardCall call) {
  call.thread = std::this_thread::get_id();
  calls_.push_back(std::move(call));
}

RecordingKeyboard::KeyStateTable& RecordingKeyboard::TableOfThisThread() {
  // The first use from a thread creates a value-initialised table for it; the thread's later calls
  // see only that table.
  return keyStates_.try_emplace(std::this_thread::get_id()).first->second;
}

void RecordingKeyboard::keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
  std::lock_guard lock(mutex_);
  Record(Call(KeyboardFunction::keybd_event, {bVk, bScan, dwFlags, dwExtraInfo}, 0));
}

UINT RecordingKeyboard::MapVirtualKeyA(UINT uCode, UINT uMapType) {
  std::lock_guard lock(mutex_);
  const UINT mapped = MapVirtualKeyOf(layout_, uCode, uMapType);
  Record(Call(KeyboardFunction::MapVirtualKeyA, {uCode, uMapType}, mapped));
  return mapped;
}

SHORT RecordingKeyboard::VkKeyScanA(char ch) {
  std::lock_guard lock(mutex_);
  const SHORT keyScan = KeyScanOf(layout_, ch);
  Record(Call(KeyboardFunction::VkKeyScanA, {static_cast<unsigned char>(ch)}, keyScan));
  return keyScan;
}

HKL RecordingKeyboard::GetKeyboardLayout(DWORD idThread) {
  std::lock_guard lock(mutex_);
  const std::uintptr_t locale = layout_ == Layout::de ? 0x04070407 : 0x04090409;
  Record(Call(KeyboardFunction::GetKeyboardLayout, {idThread}, static_cast<std::int64_t>(locale)));
  return reinterpret_cast<HKL>(locale);
}

SHORT RecordingKeyboard::GetKeyState(int nVirtKey) {
  std::lock_guard lock(mutex_);
  SHORT state = 0;
  // An override wins on every thread. Otherwise a table entry with 0x80 set reports down as
  // 0xFF80, and the low toggle bit is passed through: entry 0x81 gives 0xFF81. Keys outside 0 to
  // 255 with no override give 0.
  if (auto it = keyStateOverrides_.find(nVirtKey); it != keyStateOverrides_.end()) {
    state = it->second;
  } else if (nVirtKey >= 0 && nVirtKey < 256) {
    const BYTE entry = TableOfThisThread()[static_cast<std::size_t>(nVirtKey)];
    state = static_cast<SHORT>(((entry & 0x80) != 0 ? 0xFF80 : 0) | (entry & 0x01));
  }
  Record(Call(KeyboardFunction::GetKeyState, {static_cast<std::uint64_t>(nVirtKey)}, state));
  return state;
}

BOOL RecordingKeyboard::GetKeyboardState(BYTE* lpKeyState) {
  std::lock_guard lock(mutex_);
  BOOL ok = 0;
  // When made to fail, the caller's buffer is left untouched and 0 returned; the call is still
  // recorded.
  if (!failGetKeyboardState_) {
    const KeyStateTable& table = TableOfThisThread();
    std::memcpy(lpKeyState, table.data(), table.size());
    ok = 1;
  }
  Record(Call(KeyboardFunction::GetKeyboardState, {}, ok));
  return ok;
}

BOOL RecordingKeyboard::SetKeyboardState(BYTE* lpKeyState) {
  std::lock_guard lock(mutex_);
  KeyStateTable& table = TableOfThisThread();
  // Always succeeds and changes only the calling thread's table.
  std::memcpy(table.data(), lpKeyState, table.size());
  Record(Call(KeyboardFunction::SetKeyboardState, {}, 1));
  return 1;
}

BOOL RecordingKeyboard::PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                     UINT wRemoveMsg) {
  std::lock_guard lock(mutex_);
  // A filter of 0 and 0 takes every message, and a null window takes any window. The first match
  // in queue order is returned, and it is removed only with PM_REMOVE. The call is recorded either
  // way, with the message only when one was found.
  const bool all = wMsgFilterMin == 0 && wMsgFilterMax == 0;
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const MSG& m) {
    return (hWnd == nullptr || m.hwnd == hWnd) &&
           (all || (m.message >= wMsgFilterMin && m.message <= wMsgFilterMax));
  });
  KeyboardCall call =
      Call(KeyboardFunction::PeekMessageA,
           {reinterpret_cast<std::uintptr_t>(hWnd), wMsgFilterMin, wMsgFilterMax, wRemoveMsg});
  if (it != queue_.end()) {
    *lpMsg = *it;
    call.result = 1;
    call.message = it->message;
    if ((wRemoveMsg & PM_REMOVE) != 0) queue_.erase(it);
  }
  const BOOL found = call.result != 0;
  Record(std::move(call));
  return found;
}

BOOL RecordingKeyboard::TranslateMessage(const MSG* lpMsg) {
  std::lock_guard lock(mutex_);
  KeyboardCall call = Call(KeyboardFunction::TranslateMessage, {}, 0);
  call.message = lpMsg->message;
  Record(std::move(call));
  return 0;
}

LRESULT RecordingKeyboard::DispatchMessageA(const MSG* lpMsg) {
  std::lock_guard lock(mutex_);
  // Kept for DispatchedMessages.
  dispatched_.push_back(*lpMsg);
  KeyboardCall call = Call(KeyboardFunction::DispatchMessageA, {}, 0);
  call.message = lpMsg->message;
  Record(std::move(call));
  return 0;
}

UINT RecordingKeyboard::SendInput(UINT cInputs, INPUT* pInputs, int cbSize) {
  std::lock_guard lock(mutex_);
  KeyboardCall call = Call(KeyboardFunction::SendInput,
                           {cInputs, static_cast<std::uint64_t>(static_cast<unsigned>(cbSize))});
  // Each input's ki part is kept. When failing, the inputs are still recorded but the result is 0,
  // which TypedTextOf and KeysHeldDownOf then ignore.
  for (UINT i = 0; i < cInputs; ++i) call.inputs.push_back(pInputs[i].ki);
  call.result = failSendInput_ ? 0 : cInputs;
  const auto taken = static_cast<UINT>(call.result);
  Record(std::move(call));
  return taken;
}

void RecordingKeyboard::SetLayout(Layout layout) {
  std::lock_guard lock(mutex_);
  // TypedText reads the whole record with the current layout, so a change here also changes how
  // earlier calls render.
  layout_ = layout;
}

int RecordingKeyboard::MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption,
                                   UINT uType) {
  // A null text or caption is recorded as an empty string.
  ShownBox box{hWnd, lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "", uType};
  std::function<void(const ShownBox&)> action;
  {
    std::lock_guard lock(mutex_);
    KeyboardCall call =
        Call(KeyboardFunction::MessageBoxA, {reinterpret_cast<std::uintptr_t>(hWnd), uType}, 1);
    call.boxText = box.text;
    call.boxCaption = box.caption;
    Record(std::move(call));
    action = onMessageBox_;
  }
  // The action runs outside the lock, so it may call back into the keyboard. The box always
  // answers IDOK.
  if (action) action(box);
  return 1;  // IDOK
}

std::vector<KeyboardCall> RecordingKeyboard::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingKeyboard::CallTexts() const {
  std::vector<std::string> texts;
  // Works on a copy from Calls(), so the lock is held only while copying.
  for (const KeyboardCall& call : Calls()) texts.push_back(call.Text());
  return texts;
}

std::vector<KeyEvent> RecordingKeyboard::Events() const {
  std::lock_guard lock(mutex_);
  std::vector<KeyEvent> events;
  for (const KeyboardCall& call : calls_) {
    // Only keybd_event calls make key events; SendInput records are not included.
    if (call.function != KeyboardFunction::keybd_event) continue;
    events.push_back({static_cast<BYTE>(call.args[0]), static_cast<BYTE>(call.args[1]),
                      static_cast<DWORD>(call.args[2])});
  }
  return events;
}

std::vector<ShownBox> RecordingKeyboard::Boxes() const {
  std::lock_guard lock(mutex_);
  std::vector<ShownBox> boxes;
  for (const KeyboardCall& call : calls_) {
    if (call.function != KeyboardFunction::MessageBoxA) continue;
    boxes.push_back({reinterpret_cast<HWND>(static_cast<std::uintptr_t>(call.args[0])),
                     call.boxText, call.boxCaption, static_cast<UINT>(call.args[1])});
  }
  return boxes;
}

std::vector<std::string> RecordingKeyboard::BoxTexts() const {
  std::vector<std::string> texts;
  for (const ShownBox& box : Boxes()) texts.push_back(box.text);
  return texts;
}

int RecordingKeyboard::CountOf(KeyboardFunction function) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [&](const auto& c) { return c.function == function; }));
}

// Read under the lock rather than from a copy of every call: a fuzz target
// asks after each of millions of inputs.
std::string RecordingKeyboard::TypedText() const {
  std::lock_guard lock(mutex_);
  return TypedTextOf(calls_, layout_);
}

std::vector<BYTE> RecordingKeyboard::KeysHeldDown() const {
  std::lock_guard lock(mutex_);
  return KeysHeldDownOf(calls_);
}

void RecordingKeyboard::QueueMessage(const MSG& message) {
  std::lock_guard lock(mutex_);
  queue_.push_back(message);
}

void RecordingKeyboard::QueueMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  QueueMessage(m);
}

std::vector<MSG> RecordingKeyboard::QueuedMessages() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

std::vector<MSG> RecordingKeyboard::DispatchedMessages() const {
  std::lock_guard lock(mutex_);
  return dispatched_;
}

void RecordingKeyboard::SetKeyStateTable(const KeyStateTable& table) {
  std::lock_guard lock(mutex_);
  // Replaces only the calling thread's table; other threads keep theirs.
  TableOfThisThread() = table;
}

RecordingKeyboard::KeyStateTable RecordingKeyboard::KeyStateTableOfThisThread() const {
  std::lock_guard lock(mutex_);
  // Being const, this never creates a table: a thread with none gets a value-initialised one back.
  auto it = keyStates_.find(std::this_thread::get_id());
  return it != keyStates_.end() ? it->second : KeyStateTable{};
}

void RecordingKeyboard::SetKeyStateByte(BYTE vk, BYTE state) {
  std::lock_guard lock(mutex_);
  TableOfThisThread()[vk] = state;
}

void RecordingKeyboard::OverrideGetKeyState(int vk, SHORT value) {
  std::lock_guard lock(mutex_);
  // Stays in force until Reset.
  keyStateOverrides_[vk] = value;
}

void RecordingKeyboard::FailGetKeyboardState(bool fail) {
  std::lock_guard lock(mutex_);
  failGetKeyboardState_ = fail;
}

void RecordingKeyboard::FailSendInput(bool fail) {
  std::lock_guard lock(mutex_);
  failSendInput_ = fail;
}

void RecordingKeyboard::OnMessageBox(std::function<void(const ShownBox&)> action) {
  std::lock_guard lock(mutex_);
  onMessageBox_ = std::move(action);
}

void RecordingKeyboard::Reset() {
  // Clears the record and every test setting, but the layout stays as set.
  std::lock_guard lock(mutex_);
  calls_.clear();
  queue_.clear();
  dispatched_.clear();
  keyStates_.clear();
  keyStateOverrides_.clear();
  failGetKeyboardState_ = false;
  failSendInput_ = false;
  onMessageBox_ = nullptr;
}

UINT NullKeyboard::MapVirtualKeyA(UINT uCode, UINT uMapType) {
  return MapVirtualKeyOf(Layout::us, uCode, uMapType);
}

SHORT NullKeyboard::VkKeyScanA(char ch) {
  return us_layout::KeyScanOf(ch);
}

// Reports all 256 keys up and always succeeds.
BOOL NullKeyboard::GetKeyboardState(BYTE* lpKeyState) {
  std::memset(lpKeyState, 0, 256);
  return 1;
}

}  // namespace fakes
