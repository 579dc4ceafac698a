// The name the program goes by: its application title, the start of the
// device layer's text for a cable that cannot be opened, and the name it
// gives a compositor that asks who is typing.
#pragma once

namespace platform {

inline constexpr const char* ApplicationTitle = "ZYM --> USB";

}  // namespace platform
