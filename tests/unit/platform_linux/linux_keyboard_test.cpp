// The keyboard seam over a recording output and a scripted receiver: what
// reaches the output when the receiver has Caps Lock on, holds a key
// elsewhere, or changes its keymap between two keys.
#include "platform/linux/keyboard/linux_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "named_keymap.h"
#include "platform/keyboard_constants.h"

namespace platform::linux_backend {
namespace {

constexpr unsigned kLock = 1u << 1;

class RecordingOutput final : public KeyOutput {
 public:
  void Key(XkbKeycode keycode, bool press) override {
    events.push_back((press ? "+" : "-") + std::to_string(keycode));
  }
  bool TypeCharacter(char32_t codePoint) override {
    if (!ownMeans) return false;
    events.push_back("U+" + std::to_string(static_cast<unsigned>(codePoint)));
    return true;
  }
  void Flush() override { events.push_back("flush"); }
  void ReleaseAll() override { events.push_back("release all"); }
  std::vector<std::string> events;
  bool ownMeans = true;  // false: keys only, as uinput, Mutter and KWin
};

class ScriptedReceiver final : public KeyReceiver {
 public:
  explicit ScriptedReceiver(std::vector<std::string>& events) : events_(events) {}
  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    *layout = nextLayout;
    return std::move(next);
  }
  unsigned LockedModifiers() override { return locked; }
  void LockModifiers(unsigned mask, unsigned values) override {
    events_.push_back("lock " + std::to_string(mask) + "=" + std::to_string(values));
    locked = (locked & ~mask) | (values & mask);
  }
  bool HeldElsewhere(XkbKeycode keycode) override { return keycode == heldElsewhere; }

  KeymapPtr next;  // handed over at the next question, with its layout
  std::uint32_t nextLayout = 0;
  unsigned locked = 0;
  XkbKeycode heldElsewhere = 0;

 private:
  std::vector<std::string>& events_;
};

KeymapPtr Keymap(const char* layout) {
  platform_linux_test::KeymapPtr named = platform_linux_test::NamedKeymap(layout);
  return KeymapPtr(named ? xkb_keymap_ref(named.get()) : nullptr);
}

class LinuxKeyboardTest : public testing::Test {
 protected:
  LinuxKeyboardTest()
      : output_(std::make_shared<RecordingOutput>()),
        receiver_(std::make_shared<ScriptedReceiver>(output_->events)),
        keyboard_(output_, receiver_, Keymap("us"), 0, true,
                  platform_linux_test::EnglishComposeTable) {}

  // One character through the Unicode input, as a reading's are typed.
  void Type(char32_t c) {
    INPUT inputs[2];
    for (INPUT& input : inputs) {
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = static_cast<WORD>(c);
      input.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ASSERT_EQ(keyboard_.SendInput(2, inputs, sizeof(INPUT)), 2u);
  }
  std::vector<std::string> Events() { return std::exchange(output_->events, {}); }

  std::shared_ptr<RecordingOutput> output_;
  std::shared_ptr<ScriptedReceiver> receiver_;
  LinuxKeyboard keyboard_;
};

// Key codes of evdev + 8: y is AD06 (29) on us and AB01 (52) on de.
TEST_F(LinuxKeyboardTest, FollowsAKeymapChangeBetweenTwoKeys) {
  Type(U'y');
  EXPECT_EQ(Events(), (std::vector<std::string>{"+29", "-29"}));
  receiver_->next = Keymap("de");
  Type(U'y');
  EXPECT_EQ(Events(), (std::vector<std::string>{"+52", "-52"}));
  Type(U'Y');  // Shift is the new keymap's too
  EXPECT_EQ(Events(), (std::vector<std::string>{"+50", "+52", "-52", "-50"}));
}

TEST_F(LinuxKeyboardTest, CapsLockOnTheReceiverIsLiftedForTheKeyAndPutBack) {
  receiver_->locked = kLock;
  Type(U'a');
  EXPECT_EQ(Events(), (std::vector<std::string>{"lock 2=0", "+38", "-38", "lock 2=2"}));
  EXPECT_EQ(receiver_->locked, kLock);
  // GetKeyState shows the receiver's Caps Lock, not the one lifted meanwhile.
  EXPECT_EQ(keyboard_.GetKeyState(VK_CAPITAL) & 1, 1);
}

TEST_F(LinuxKeyboardTest, AKeyHeldElsewhereIsLetGoBeforeItIsPressed) {
  receiver_->heldElsewhere = 36;  // Return, still under the user's finger
  keyboard_.keybd_event(VK_RETURN, 0, 0, 0);
  keyboard_.keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"-36", "+36", "-36"}));
}

TEST_F(LinuxKeyboardTest, WithoutAReceiverTheKeyboardIsItsOwn) {
  auto output = std::make_shared<RecordingOutput>();
  LinuxKeyboard own(output, nullptr, Keymap("fr"), 0);
  own.keybd_event(VK_CAPITAL, 0, 0, 0);
  own.keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(own.GetKeyState(VK_CAPITAL) & 1, 0);
  own.ReleaseHeldKeys();
  EXPECT_EQ(output->events, (std::vector<std::string>{"+66", "-66", "release all"}));
}

TEST_F(LinuxKeyboardTest, ACharacterWithoutAKeyGoesToTheOutputsOwnMeans) {
  Type(U'€');  // no key on us
  keyboard_.PeekMessageA(nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"U+8364", "flush"}));
}

// After a switch to de in us,de, AltGr is the right Alt key of de's group.
TEST_F(LinuxKeyboardTest, ASwitchedLayoutTypesItsAltGrCharacters) {
  receiver_->next = Keymap("us,de");
  receiver_->nextLayout = 1;
  Type(U'@');
  Type(U'{');
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"+108", "+24", "-24", "-108", "+108", "+16", "-16", "-108"}));
}

// Keys only: a dead key, then Space or the letter; Shift for the dead key
// alone where it needs it; Caps Lock lifted once around both, put back after.
TEST_F(LinuxKeyboardTest, ACharacterBehindADeadKeyIsTypedAsAPersonTypesIt) {
  output_->ownMeans = false;
  receiver_->next = Keymap("de");
  Type(U'^');
  EXPECT_EQ(Events(), (std::vector<std::string>{"+49", "-49", "+65", "-65"}));
  Type(U'`');
  EXPECT_EQ(Events(), (std::vector<std::string>{"+50", "+21", "-21", "-50", "+65", "-65"}));
  receiver_->locked = kLock;
  Type(U'â');
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"lock 2=0", "+49", "-49", "+38", "-38", "lock 2=2"}));
  EXPECT_EQ(receiver_->locked, kLock);
}

TEST_F(LinuxKeyboardTest, AnOutputsOwnMeansComeBeforeADeadKey) {
  receiver_->next = Keymap("de");
  Type(U'^');
  EXPECT_EQ(Events(), (std::vector<std::string>{"U+94"}));
}

TEST_F(LinuxKeyboardTest, ACharacterNeitherKeysNorDeadKeysTypeIsRefused) {
  output_->ownMeans = false;
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = static_cast<WORD>(U'é');  // us has no dead keys
  input.ki.dwFlags = KEYEVENTF_UNICODE;
  EXPECT_EQ(keyboard_.SendInput(1, &input, sizeof(INPUT)), 0u);
  EXPECT_EQ(Events(), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace platform::linux_backend
