// Keyboards for tests and benchmarks.
//
// RecordingKeyboard records every call of the keyboard seam with its
// arguments, in order, and answers as a US layout (the default) or a German
// one would: VkKeyScanA and MapVirtualKeyA from tests/fakes/us_layout.h or
// de_layout.h, SendInput taking every record, a 256-byte key-state table
// per thread (all zero until a test sets it), a message queue that the pump
// takes from, and message boxes that record what they show and return at
// once. From the recorded key events and Unicode input it tells what a
// focused window would have received (TypedText) and which keys are still
// down (KeysHeldDown).
// Install it with platform::SetKeyboard(&keyboard). All members may be called
// from any thread.
//
// NullKeyboard discards everything: a key source for the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"

namespace fakes {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

// One keybd_event call.
struct KeyEvent {
  BYTE vk = 0;
  BYTE scan = 0;
  DWORD flags = 0;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
std::ostream& operator<<(std::ostream& os, const KeyEvent& e);  // "(0x0D, 0x1C, 2)"

struct ShownBox {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;

  friend bool operator==(const ShownBox&, const ShownBox&) = default;
};
std::ostream& operator<<(std::ostream& os, const ShownBox& b);

enum class KeyboardFunction {
  keybd_event,
  MapVirtualKeyA,
  VkKeyScanA,
  GetKeyboardLayout,
  GetKeyState,
  GetKeyboardState,
  SetKeyboardState,
  PeekMessageA,
  TranslateMessage,
  DispatchMessageA,
  SendInput,
  MessageBoxA,
};

enum class Layout { us, de };

struct KeyboardCall {
  KeyboardFunction function = KeyboardFunction::keybd_event;
  // The numeric arguments in order (pointers left out, a character as its byte).
  std::vector<std::uint64_t> args;
  std::int64_t result = 0;
  UINT message = 0;  // PeekMessageA (when nonzero), TranslateMessage, DispatchMessageA
  std::thread::id thread;
  // E.g. "keybd_event(0x0D, 0x1C, 2, 0)", "MapVirtualKeyA(0x0D, 0) -> 0x1C",
  // "VkKeyScanA(0x41) -> 0x0141", "PeekMessageA(0, 0x100, 0x108, 1) -> 0x0102",
  // "PeekMessageA(0, 0x100, 0x108, 1) -> 0", "MessageBoxA(0, \"No Close\", \"SendKeys\", 0)",
  // "SendInput(2, [U+00E4 down, U+00E4 up], 40) -> 2".
  std::string boxText;  // MessageBoxA
  std::string boxCaption;
  std::vector<KEYBDINPUT> inputs;  // SendInput: the keyboard member of each record

  std::string Text() const;
};

class RecordingKeyboard : public KeyboardApi {
 public:
  using KeyStateTable = std::array<BYTE, 256>;

  explicit RecordingKeyboard(Layout layout = Layout::us) : layout_(layout) {}
  RecordingKeyboard(const RecordingKeyboard&) = delete;
  RecordingKeyboard& operator=(const RecordingKeyboard&) = delete;

  // --- the seam
  void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) override;
  UINT MapVirtualKeyA(UINT uCode, UINT uMapType) override;
  SHORT VkKeyScanA(char ch) override;
  // 0x04090409 for us, 0x04070407 for de, as Windows numbers them.
  HKL GetKeyboardLayout(DWORD idThread) override;
  SHORT GetKeyState(int nVirtKey) override;
  BOOL GetKeyboardState(BYTE* lpKeyState) override;
  BOOL SetKeyboardState(BYTE* lpKeyState) override;
  BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                    UINT wRemoveMsg) override;
  BOOL TranslateMessage(const MSG* lpMsg) override;
  LRESULT DispatchMessageA(const MSG* lpMsg) override;
  UINT SendInput(UINT cInputs, INPUT* pInputs, int cbSize) override;
  int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) override;

  // The layout VkKeyScanA, MapVirtualKeyA, GetKeyboardLayout and TypedText
  // answer from.
  void SetLayout(Layout layout);

  // --- what was recorded
  std::vector<KeyboardCall> Calls() const;
  std::vector<std::string> CallTexts() const;
  // Only the keybd_event calls.
  std::vector<KeyEvent> Events() const;
  std::vector<ShownBox> Boxes() const;
  // The texts of the boxes shown, in order.
  std::vector<std::string> BoxTexts() const;
  // How often a function was called.
  int CountOf(KeyboardFunction function) const;

  // What a focused window with the layout would have received from the
  // events, in UTF-8: characters from key-downs with Shift applied, Enter as
  // '\n', the character of each Unicode key-down record, a key pressed while
  // Control or Alt is down as "<C-s>", "<A-f>", "<C-A-S-x>" (its unshifted
  // character, or "vk 0x..", after the modifiers held) unless the German
  // layout has an AltGr character on it for Control+Alt, a dead key as
  // "<dead ^>" (it would change the next character), and any other key that
  // types no character as "<vk 0x2E>". Modifiers type nothing; Caps Lock and
  // Num Lock are not applied.
  std::string TypedText() const;
  // The keys whose last event was a key-down, in ascending order; VK_PACKET
  // (0xE7) while a Unicode key-down record waits for its key-up.
  std::vector<BYTE> KeysHeldDown() const;

  // --- the message queue (one, shared by all threads)
  void QueueMessage(const MSG& message);
  void QueueMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // What is still queued, in order.
  std::vector<MSG> QueuedMessages() const;
  // What DispatchMessageA was given, in order.
  std::vector<MSG> DispatchedMessages() const;

  // --- the calling thread's key-state table
  void SetKeyStateTable(const KeyStateTable& table);
  KeyStateTable KeyStateTableOfThisThread() const;
  void SetKeyStateByte(BYTE vk, BYTE state);
  // From then on GetKeyState(vk) returns value on every thread, whatever the table holds.
  void OverrideGetKeyState(int vk, SHORT value);
  // While set, GetKeyboardState returns 0 and leaves the table it is given untouched.
  void FailGetKeyboardState(bool fail);
  // While set, SendInput takes no record and returns 0 (recorded all the same).
  void FailSendInput(bool fail);

  // Runs inside every MessageBoxA, as a user who looks at the box before
  // closing it (the box is already recorded).
  void OnMessageBox(std::function<void(const ShownBox&)> action);

  // Forgets every call, event, box, message and key state, and every switch
  // but the layout.
  void Reset();

 private:
  void Record(KeyboardCall call);
  KeyStateTable& TableOfThisThread();  // with mutex_ held

  mutable std::mutex mutex_;
  std::vector<KeyboardCall> calls_;
  std::vector<MSG> queue_;
  std::vector<MSG> dispatched_;
  std::map<std::thread::id, KeyStateTable> keyStates_;
  std::map<int, SHORT> keyStateOverrides_;
  bool failGetKeyboardState_ = false;
  bool failSendInput_ = false;
  Layout layout_;
  std::function<void(const ShownBox&)> onMessageBox_;
};

// Discards every event, answers from the US layout, never has a message and
// shows no box: what the interpreter costs by itself.
class NullKeyboard : public KeyboardApi {
 public:
  void keybd_event(BYTE, BYTE, DWORD, ULONG_PTR) override {}
  UINT MapVirtualKeyA(UINT uCode, UINT uMapType) override;
  SHORT VkKeyScanA(char ch) override;
  HKL GetKeyboardLayout(DWORD) override { return nullptr; }
  SHORT GetKeyState(int) override { return 0; }
  BOOL GetKeyboardState(BYTE* lpKeyState) override;
  BOOL SetKeyboardState(BYTE*) override { return 1; }
  BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) override { return 0; }
  BOOL TranslateMessage(const MSG*) override { return 0; }
  LRESULT DispatchMessageA(const MSG*) override { return 0; }
  UINT SendInput(UINT cInputs, INPUT*, int) override { return cInputs; }
  int MessageBoxA(HWND, const char*, const char*, UINT) override { return 1; }
};

}  // namespace fakes
