// The model of what a focused window receives from the recording keyboard's
// calls: the text it is typed, and the keys still down.
#pragma once

#include <string>
#include <vector>

#include "tests/fakes/recording_keyboard.h"

namespace fakes {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

// What a focused window with the layout would have received from the calls,
// in UTF-8 (see RecordingKeyboard::TypedText).
std::string TypedTextOf(const std::vector<KeyboardCall>& calls, Layout layout);

// The keys whose last event was a key-down, in ascending order; VK_PACKET
// (0xE7) while a Unicode key-down record waits for its key-up.
std::vector<BYTE> KeysHeldDownOf(const std::vector<KeyboardCall>& calls);

}  // namespace fakes
