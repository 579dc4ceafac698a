// SendKey32 on the recording keyboard: a fresh US-layout keyboard per test,
// and a notation for the expected steps (key events and boxes, in order).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "tests/fakes/recording_keyboard.h"
#include "tests/fakes/us_layout.h"

namespace keys_test {

using fakes::KeyEvent;
using platform::BYTE;

// One thing the user would notice: a key event, or a box (text not empty).
struct Step {
  KeyEvent event;
  std::string box;

  friend bool operator==(const Step&, const Step&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Step& s) {
  if (!s.box.empty()) return os << "box \"" << s.box << "\"";
  return os << s.event;
}

using Steps = std::vector<Step>;

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Step Event(BYTE vk, BYTE scan, platform::DWORD flags) {
  return {{vk, scan, flags}, {}};
}
// A key of the main block, with its US scan code.
inline Steps Down(BYTE vk) {
  return {Event(vk, fakes::us_layout::ScanCodeOf(vk), 0)};
}
inline Steps Up(BYTE vk) {
  return {Event(vk, fakes::us_layout::ScanCodeOf(vk), 2)};
}
// Down and up, times over.
inline Steps Tap(BYTE vk, int times = 1) {
  const BYTE scan = fakes::us_layout::ScanCodeOf(vk);
  Steps steps;
  steps.reserve(2 * static_cast<std::size_t>(times));
  for (int n = 0; n < times; ++n) {
    steps.push_back(Event(vk, scan, 0));
    steps.push_back(Event(vk, scan, 2));
  }
  return steps;
}
// A navigation key: sent with the extended-key flag.
inline Steps ExtendedTap(BYTE vk) {
  const BYTE scan = fakes::us_layout::ScanCodeOf(vk);
  return {Event(vk, scan, 1), Event(vk, scan, 3)};
}
inline Steps Shifted(const Steps& inner) {
  return Down(platform::VK_SHIFT) + inner + Up(platform::VK_SHIFT);
}
inline Steps Box(const char* text) {
  return {Step{{}, text}};
}

class KeysTest : public ::testing::Test {
 protected:
  KeysTest() { platform::SetKeyboard(&keyboard); }
  ~KeysTest() override { platform::SetKeyboard(nullptr); }

  // Key events and boxes in the order they happened; every box must be the
  // module's own: caption "SendKeys", MB_OK, no owner.
  Steps Recorded() const {
    Steps steps;
    for (const auto& call : keyboard.Calls()) {
      using fakes::KeyboardFunction;
      if (call.function == KeyboardFunction::keybd_event) {
        EXPECT_EQ(call.args[3], 0u) << "extra information";
        steps.push_back(Event(static_cast<BYTE>(call.args[0]), static_cast<BYTE>(call.args[1]),
                              static_cast<platform::DWORD>(call.args[2])));
      } else if (call.function == KeyboardFunction::MessageBoxA) {
        EXPECT_EQ(call.boxCaption, "SendKeys");
        EXPECT_EQ(call.args[0], 0u) << "owner";
        EXPECT_EQ(call.args[1], platform::MB_OK);
        steps.push_back(Step{{}, call.boxText});
      }
    }
    return steps;
  }

  fakes::RecordingKeyboard keyboard;
};

}  // namespace keys_test
