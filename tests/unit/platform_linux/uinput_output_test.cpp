// The uinput output on a descriptor the test hands it in place of
// /dev/uinput: the set-up ioctls are recorded, and the input_event stream it
// writes is decoded and replayed through an xkbcommon state of the same
// keymap, which must give exactly the readings typed.
#include "platform/linux/keyboard/uinput/uinput_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "named_keymap.h"
#include "platform/keyboard_constants.h"
#include "platform/linux/keyboard/linux_keyboard.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {

struct Ioctl {
  unsigned long request;
  unsigned long arg;
  std::string name;  // UI_DEV_SETUP's device name
};

struct Replay {
  std::string text;  // UTF-8, Enter as "\n"
  std::set<unsigned> down;
  std::string fault;  // the first thing in the stream that a keyboard must not send
};

Replay ReplayEvents(int fd, xkb_keymap* keymap) {
  Replay replay;
  std::vector<input_event> events(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)) /
                                  sizeof(input_event));
  EXPECT_EQ(pread(fd, events.data(), events.size() * sizeof(input_event), 0),
            static_cast<ssize_t>(events.size() * sizeof(input_event)));
  xkb_state* state = xkb_state_new(keymap);
  // Dead keys as a client reads them.
  xkb_compose_state* compose =
      xkb_compose_state_new(platform_linux_test::EnglishComposeTable(), XKB_COMPOSE_STATE_NO_FLAGS);
  bool synced = true;
  for (const input_event& event : events) {
    if (event.type == EV_SYN && event.code == SYN_REPORT) {
      synced = true;
      continue;
    }
    if (replay.fault.empty() && (event.type != EV_KEY || !synced || event.code >= BTN_MISC ||
                                 event.value < 0 || event.value > 1)) {
      replay.fault = "event " + std::to_string(event.type) + "/" + std::to_string(event.code) +
                     "/" + std::to_string(event.value) +
                     (synced ? "" : " without SYN_REPORT before");
    }
    synced = false;
    const xkb_keycode_t key = event.code + 8u;
    if (event.value == 1) {
      const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key);
      const bool fed = xkb_compose_state_feed(compose, sym) == XKB_COMPOSE_FEED_ACCEPTED;
      const xkb_compose_status status =
          fed ? xkb_compose_state_get_status(compose) : XKB_COMPOSE_NOTHING;
      if (status == XKB_COMPOSE_COMPOSED) {
        char utf8[16];
        xkb_compose_state_get_utf8(compose, utf8, sizeof utf8);
        replay.text += utf8;
        xkb_compose_state_reset(compose);
      } else if (status != XKB_COMPOSE_NOTHING) {
        if (status == XKB_COMPOSE_CANCELLED) xkb_compose_state_reset(compose);
      } else if (sym == XKB_KEY_Return) {
        replay.text += "\n";
      } else {
        char utf8[16];
        xkb_state_key_get_utf8(state, key, utf8, sizeof utf8);
        replay.text += utf8;
      }
      xkb_state_update_key(state, key, XKB_KEY_DOWN);
      replay.down.insert(event.code);
    } else {
      xkb_state_update_key(state, key, XKB_KEY_UP);
      replay.down.erase(event.code);
    }
  }
  if (!synced && replay.fault.empty()) replay.fault = "no SYN_REPORT after the last event";
  xkb_compose_state_unref(compose);
  xkb_state_unref(state);
  return replay;
}

// Types a reading as the program does: every character by its key and the
// modifiers of VkKeyScanA's high byte, one without a key by the Unicode
// input, then Enter.
void TypeReading(KeyboardApi& keyboard, const std::string& reading) {
  for (char c : reading) {
    const SHORT scan = keyboard.VkKeyScanA(c);
    if (scan == -1) {
      INPUT inputs[2] = {};
      for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = Windows1252ToUnicode(static_cast<unsigned char>(c));
        input.ki.dwFlags = KEYEVENTF_UNICODE;
      }
      inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
      EXPECT_EQ(keyboard.SendInput(2, inputs, sizeof(INPUT)), 2u)
          << "0x" << std::hex << int{static_cast<unsigned char>(c)} << " not typed";
      continue;
    }
    const BYTE modifiers[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int m = 0; m < 3; ++m) {
      if ((scan >> 8) & (1 << m)) keyboard.keybd_event(modifiers[m], 0, 0, 0);
    }
    keyboard.keybd_event(static_cast<BYTE>(scan & 0xFF), 0, 0, 0);
    keyboard.keybd_event(static_cast<BYTE>(scan & 0xFF), 0, KEYEVENTF_KEYUP, 0);
    for (int m = 2; m >= 0; --m) {
      if ((scan >> 8) & (1 << m)) keyboard.keybd_event(modifiers[m], 0, KEYEVENTF_KEYUP, 0);
    }
  }
  keyboard.keybd_event(VK_RETURN, 0, 0, 0);
  keyboard.keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
}

class UinputOutputTest : public testing::Test {
 protected:
  // A keyboard over the uinput output, writing into a memory file.
  std::unique_ptr<LinuxKeyboard> Open(const platform_linux_test::KeymapPtr& keymap) {
    fd_ = memfd_create("uinput", MFD_CLOEXEC);
    const int owned = dup(fd_);
    std::string error;
    auto output = UinputOutput::OnDescriptor(
        owned,
        [this](int, unsigned long request, unsigned long arg) {
          Ioctl call{request, arg, ""};
          if (request == UI_DEV_SETUP) call.name = reinterpret_cast<const uinput_setup*>(arg)->name;
          ioctls_.push_back(call);
          return request == UI_GET_SYSNAME(64) ? -1 : 0;  // no sysfs device to wait for
        },
        &error);
    EXPECT_NE(output, nullptr) << error;
    return std::make_unique<LinuxKeyboard>(std::move(output), nullptr,
                                           KeymapPtr(xkb_keymap_ref(keymap.get())), 0, true,
                                           platform_linux_test::EnglishComposeTable);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }

  int fd_ = -1;
  std::vector<Ioctl> ioctls_;
};

TEST_F(UinputOutputTest, SetsUpAKeyboardWithKeyboardCodesOnlyAndDestroysItAtTheEnd) {
  const auto keymap = platform_linux_test::NamedKeymap("us");
  auto keyboard = Open(keymap);
  ASSERT_GE(ioctls_.size(), 4u);
  EXPECT_EQ(ioctls_[0].request, UI_SET_EVBIT);
  EXPECT_EQ(ioctls_[0].arg, unsigned{EV_KEY});
  std::set<unsigned long> keyBits;
  std::size_t i = 1;
  for (; i < ioctls_.size() && ioctls_[i].request == UI_SET_KEYBIT; ++i)
    keyBits.insert(ioctls_[i].arg);
  EXPECT_EQ(keyBits.size(), std::size_t{BTN_MISC - 1});
  EXPECT_EQ(*keyBits.begin(), 1u);
  EXPECT_EQ(*keyBits.rbegin(), unsigned{BTN_MISC - 1});
  ASSERT_LT(i + 1, ioctls_.size());
  EXPECT_EQ(ioctls_[i].request, UI_DEV_SETUP);
  EXPECT_EQ(ioctls_[i].name, "zym-usb virtual keyboard");
  EXPECT_EQ(ioctls_[i + 1].request, unsigned{UI_DEV_CREATE});
  for (const Ioctl& call : ioctls_) EXPECT_NE(call.request, unsigned{UI_DEV_DESTROY});

  keyboard->keybd_event(VK_SHIFT, 0, 0, 0);
  keyboard->keybd_event('A', 0, 0, 0);  // Shift and A left down
  keyboard->ReleaseHeldKeys();
  EXPECT_EQ(ioctls_.back().request, unsigned{UI_DEV_DESTROY});
  const Replay replay = ReplayEvents(fd_, keymap.get());
  EXPECT_EQ(replay.text, "A");
  EXPECT_TRUE(replay.down.empty()) << "keys still down at the end";
  EXPECT_EQ(replay.fault, "");
}

// A write the kernel refuses changes nothing of what the output thinks is
// down, and is told once: the release that failed is sent again at the end,
// the press that failed is never released.
TEST_F(UinputOutputTest, AFailedWriteIsToldOnceAndLeavesTheKeysStateAsTheKernelHasIt) {
  const auto keymap = platform_linux_test::NamedKeymap("us");
  fd_ = memfd_create("uinput", MFD_CLOEXEC);
  const int owned = dup(fd_);
  std::string error;
  auto output = UinputOutput::OnDescriptor(
      owned,
      [](int, unsigned long request, unsigned long) {
        return request == UI_GET_SYSNAME(64) ? -1 : 0;
      },
      &error);
  ASSERT_NE(output, nullptr) << error;
  constexpr XkbKeycode kA = 38, kB = 56;
  output->Key(kA, true);
  // The output's descriptor refuses writes for a while.
  const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(dup2(readOnly, owned), 0);
  testing::internal::CaptureStderr();
  output->Key(kA, false);
  output->Key(kB, true);
  const std::string told = testing::internal::GetCapturedStderr();
  ASSERT_GE(dup2(fd_, owned), 0);
  close(readOnly);
  output->ReleaseAll();

  EXPECT_EQ(told.find("zym-usb: the uinput keyboard takes no more keys: "), 0u) << told;
  EXPECT_EQ(told.find('\n'), told.size() - 1) << "told once: " << told;
  const Replay replay = ReplayEvents(fd_, keymap.get());
  EXPECT_EQ(replay.text, "a");
  EXPECT_TRUE(replay.down.empty()) << "a left down";
  EXPECT_EQ(replay.fault, "");
}

// Readings with AltGr characters (Control+Alt as on Windows), the layout's
// own letters, and Enter.
TEST_F(UinputOutputTest, TheReplayedStreamIsExactlyTheReadings) {
  struct Case {
    const char* layout;
    std::vector<std::string> readings;  // Windows-1252
    const char* expected;               // UTF-8
  };
  const Case cases[] = {
      {"us", {"1,23", "-0.5 m/s", "{x}[y]@|\\~^%+()"}, "1,23\n-0.5 m/s\n{x}[y]@|\\~^%+()\n"},
      {"de",
       {"1,23", "{x}[y]@|\\~", "\xe4\xf6\xfc\xdf\x80\xb5"},
       "1,23\n{x}[y]@|\\~\n\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xe2\x82\xac\xc2\xb5\n"},
      // Behind dead keys: the spacing accents and accented letters.
      {"de", {"+,^%", "^`\xb4", "\xe2\xc9\xf2"}, "+,^%\n^`\xc2\xb4\n\xc3\xa2\xc3\x89\xc3\xb2\n"},
      {"fr",
       {"1,23", "\xe9\xe8\xe0\xe7", "@#{}"},
       "1,23\n\xc3\xa9\xc3\xa8\xc3\xa0\xc3\xa7\n@#{}\n"},
      {"fr",
       {"1,\xe4\xb0", "\xc4\xcb\xff\xea"},
       "1,\xc3\xa4\xc2\xb0\n\xc3\x84\xc3\x8b\xc3\xbf\xc3\xaa\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ioctls_.clear();
    if (fd_ >= 0) close(fd_);
    const auto keymap = platform_linux_test::NamedKeymap(c.layout);
    auto keyboard = Open(keymap);
    for (const std::string& reading : c.readings) TypeReading(*keyboard, reading);
    keyboard->ReleaseHeldKeys();
    const Replay replay = ReplayEvents(fd_, keymap.get());
    EXPECT_EQ(replay.text, c.expected);
    EXPECT_TRUE(replay.down.empty()) << "keys still down at the end";
    EXPECT_EQ(replay.fault, "");
  }
}

// SendInput with Unicode records: by the layout's own key, AltGr included;
// uinput has no means for a character that only a dead key reaches.
TEST_F(UinputOutputTest, UnicodeInputUsesTheLayoutsKeysAndNothingElse) {
  const auto keymap = platform_linux_test::NamedKeymap("de");
  auto keyboard = Open(keymap);
  auto records = [](wchar_t c) {
    std::vector<INPUT> inputs(2);
    for (INPUT& input : inputs) {
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = static_cast<WORD>(c);
      input.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    return inputs;
  };
  for (wchar_t c : {L'@', L'\u00fc', L'Z', L'\u20ac'}) {
    auto inputs = records(c);
    EXPECT_EQ(keyboard->SendInput(2, inputs.data(), sizeof(INPUT)), 2u) << int{c};
  }
  auto grave = records(L'`');  // dead on de: the dead key, then Space
  EXPECT_EQ(keyboard->SendInput(2, grave.data(), sizeof(INPUT)), 2u);
  auto missing = records(L'\u0416');  // no key, no dead key
  EXPECT_EQ(keyboard->SendInput(2, missing.data(), sizeof(INPUT)), 0u);
  auto nul = records(L'\0');
  EXPECT_EQ(keyboard->SendInput(2, nul.data(), sizeof(INPUT)), 0u);
  auto other = records(L'a');
  other[0].type = 0;  // a mouse record
  EXPECT_EQ(keyboard->SendInput(2, other.data(), sizeof(INPUT)), 0u);
  keyboard->ReleaseHeldKeys();
  const Replay replay = ReplayEvents(fd_, keymap.get());
  EXPECT_EQ(replay.text, "@\xc3\xbcZ\xe2\x82\xac`");
  EXPECT_TRUE(replay.down.empty());
  EXPECT_EQ(replay.fault, "");
}

}  // namespace
}  // namespace platform::linux_backend
