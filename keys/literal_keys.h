// The key string that types a text exactly as it stands: no character of it is
// read as a modifier, a group, Enter or a brace form.
#pragma once

#include <string>
#include <string_view>

namespace SendKey32 {

std::string LiteralKeys(std::string_view text);

}  // namespace SendKey32
