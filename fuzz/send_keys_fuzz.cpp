// Any bytes as a key string, typed through the recording keyboard. The string
// lies in a heap buffer of exactly its length and the NUL, so a read past the
// terminator is caught by the address sanitizer. After every call, however it
// ended, no modifier may be left down. The check that refuses a command
// line's key string at start must agree with the call: it finds nothing wrong
// exactly when the call types the string through without a box or an error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "keys/check_key_string.h"
#include "keys/send_keys.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "tests/fakes/recording_keyboard.h"

namespace {

__attribute__((no_sanitize("coverage"))) bool IsModifier(platform::BYTE vk) {
  return vk == platform::VK_SHIFT || vk == platform::VK_CONTROL || vk == platform::VK_MENU;
}

// Hands every call to the recording keyboard, except that after the first
// few hundred key events only the modifiers' events are recorded: a repeat
// count such as {a -1} presses a key 65535 times, and recording all of those
// would slow the search a hundredfold while the modifiers alone decide
// whether one is left down. Its own branches are no coverage worth seeking,
// and it runs for every key event: it is not instrumented for it.
class CappedKeyboard : public platform::KeyboardApi {
 public:
  static constexpr int RecordedKeys = 256;

  explicit CappedKeyboard(fakes::RecordingKeyboard& recorder) : recorder_(recorder) {}
  void Reset() {
    recorder_.Reset();
    keys_ = 0;
  }

  __attribute__((no_sanitize("coverage"))) void keybd_event(platform::BYTE vk, platform::BYTE scan,
                                                            platform::DWORD flags,
                                                            platform::ULONG_PTR extra) override {
    if (IsModifier(vk) || ++keys_ <= RecordedKeys) recorder_.keybd_event(vk, scan, flags, extra);
  }
  platform::UINT MapVirtualKeyA(platform::UINT code, platform::UINT type) override {
    return recorder_.MapVirtualKeyA(code, type);
  }
  platform::SHORT VkKeyScanA(char ch) override { return recorder_.VkKeyScanA(ch); }
  platform::HKL GetKeyboardLayout(platform::DWORD thread) override {
    return recorder_.GetKeyboardLayout(thread);
  }
  platform::SHORT GetKeyState(int vk) override { return recorder_.GetKeyState(vk); }
  platform::BOOL GetKeyboardState(platform::BYTE* state) override {
    return recorder_.GetKeyboardState(state);
  }
  platform::BOOL SetKeyboardState(platform::BYTE* state) override {
    return recorder_.SetKeyboardState(state);
  }
  __attribute__((no_sanitize("coverage"))) platform::BOOL PeekMessageA(
      platform::MSG* msg, platform::HWND hwnd, platform::UINT min, platform::UINT max,
      platform::UINT remove) override {
    // Nothing queues messages here: past the cap the queue is known to be empty.
    if (keys_ > RecordedKeys) return 0;
    return recorder_.PeekMessageA(msg, hwnd, min, max, remove);
  }
  platform::UINT SendInput(platform::UINT count, platform::INPUT* inputs, int size) override {
    return recorder_.SendInput(count, inputs, size);
  }
  platform::BOOL TranslateMessage(const platform::MSG* msg) override {
    return recorder_.TranslateMessage(msg);
  }
  platform::LRESULT DispatchMessageA(const platform::MSG* msg) override {
    return recorder_.DispatchMessageA(msg);
  }
  int MessageBoxA(platform::HWND hwnd, const char* text, const char* caption,
                  platform::UINT type) override {
    return recorder_.MessageBoxA(hwnd, text, caption, type);
  }

 private:
  fakes::RecordingKeyboard& recorder_;
  int keys_ = 0;
};

fakes::RecordingKeyboard recorder;
CappedKeyboard keyboard(recorder);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::SetKeyboard(&keyboard);

  const std::unique_ptr<char[]> keys(new char[size + 1]);
  if (size > 0) std::memcpy(keys.get(), data, size);
  keys[size] = '\0';

  const bool refused = !SendKey32::CheckKeyString(keys.get()).empty();
  if (!recorder.Events().empty()) {
    std::fprintf(stderr, "the check sent a key event\n");
    std::abort();
  }
  bool complained = false;
  try {
    complained = !SendKey32::SendKeys(keys.get(), true) && size > 0 && keys[0] != '\0';
  } catch (const SendKey32::CountConversionError&) {
    // A count that is no integer ends the call with this, and only with this.
    complained = true;
  }
  complained = complained || !recorder.BoxTexts().empty();
  if (refused != complained) {
    std::fprintf(stderr, "the check differs from SendKeys: it %s what SendKeys %s\n",
                 refused ? "refused" : "let pass",
                 complained ? "complained about" : "typed without a complaint");
    std::abort();
  }

  for (platform::BYTE vk : recorder.KeysHeldDown()) {
    if (IsModifier(vk)) {
      std::fprintf(stderr, "modifier 0x%02X left down\n", vk);
      std::abort();
    }
  }
  // Within the input, so that what it allocated is freed in it too: more
  // allocations than frees would make the fuzzer search for a leak each time.
  keyboard.Reset();
  return 0;
}
