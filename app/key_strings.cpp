/*
 * Keeps one cache of the --before and --after key strings, reduced to what the keyboard layout in
 * use can type. It is rebuilt only when the layout or the given strings differ from the last call.
 * Each rebuild names on standard error what is left out, unless the same text was named last time.
 */
#include "app/key_strings.h"

#include <cstdio>

#include "keys/check_key_string.h"
#include "platform/keyboard.h"

namespace ZYMUSB {
namespace {

struct ForLayout {
  bool known = false;
  platform::HKL layout = nullptr;
  KeyStrings given;  // the options as they were then
  KeyStrings strings;
  // What was last named as left out of each, so that it is named once.
  std::string beforeLeftOut;
  std::string afterLeftOut;
};
ForLayout current;

// told keeps the last left-out text of this option and is overwritten every time, so after a
// layout that types everything, a later loss is named again.
std::string Typeable(const char* option, const std::string& keys, std::string* told) {
  std::string leftOut;
  std::string typeable = SendKey32::TypeableKeyString(keys.c_str(), &leftOut);
  if (!leftOut.empty() && leftOut != *told) {
    std::fprintf(stderr,
                 "zym-usb: %s \"%s\": no key of the keyboard layout now in use types \"%s\"; "
                 "it is left out\n",
                 option, keys.c_str(), leftOut.c_str());
    std::fflush(stderr);
  }
  *told = leftOut;
  return typeable;
}

}  // namespace

const KeyStrings& KeyStringsForLayout(const Options& options) {
  const platform::HKL layout = platform::Keyboard().GetKeyboardLayout(0);
  if (current.known && layout == current.layout && current.given.before == options.before &&
      current.given.after == options.after)
    return current.strings;
  current.known = true;
  current.layout = layout;
  current.given = {options.before, options.after};
  current.strings.before = Typeable("--before", options.before, &current.beforeLeftOut);
  current.strings.after = Typeable("--after", options.after, &current.afterLeftOut);
  return current.strings;
}

}  // namespace ZYMUSB
