// The hand-off of one line: a reading is one character, the decimal comma and
// up to two decimals. Its value is shown in the panel and the application
// title and typed, followed by Enter, into the focused application.
#include <string>
#include <string_view>

#include "app/key_strings.h"
#include "app/options.h"
#include "app/reading_log.h"
#include "app/zym_usb.h"
#include "keys/literal_keys.h"
#include "keys/send_keys.h"

namespace ZYMUSB {
namespace {
constexpr std::size_t ValueLength = 4;

// A value with a control character is line noise, not a reading.
bool HoldsControlCharacter(std::string_view value) {
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return true;
  }
  return false;
}

}  // namespace

void TUSBThread::HandleLine() {
  if (LineBuffer.Length() < 2 || LineBuffer[1] != ',') return;
  LineBuffer.Truncate(ValueLength);
  const std::string value(LineBuffer.View());
  if (HoldsControlCharacter(value)) return;

  Form1->Panel1.SetCaption((value + " m/s").c_str());
  platform::App().SetTitle((" " + value + " m/s").c_str());
  // On record before it is typed: a reading typed into the wrong window is
  // still in the log.
  LogReading(value);

  const Options& options = ProgramOptions;
  // The keys around the value are the user's own key strings, checked at
  // start and again whenever the layout changes.
  const KeyStrings& keys = KeyStringsForLayout(options);
  if (!keys.before.empty()) SendKey32::SendKeys(keys.before.c_str(), true);
  // The bytes come from outside: the value is typed as it stands, never read
  // as key-string syntax, and nothing in it can open a box that would stop
  // the reader until somebody clicks.
  std::string typed = value;
  if (options.decimalPoint) typed[1] = '.';
  SendKey32::TypeText(typed, true);
  if (!keys.after.empty()) SendKey32::SendKeys(keys.after.c_str(), true);
}

}  // namespace ZYMUSB
