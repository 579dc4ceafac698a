// The hand-off of one line: a reading is one character, the decimal comma and
// up to two decimals. Its value is shown in the panel and the application
// title and typed, followed by Enter, into the focused application.
#include <string>
#include <string_view>

#include "app/reading_hold.h"
#include "app/reading_log.h"
#include "app/zym_usb.h"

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

  const std::string shown = value + ReadingUnit;
  Form1->Panel1.SetCaption(shown.c_str());
  ShowTitle(" " + shown);
  // On record when it arrives, before it is typed or held: a reading typed
  // into the wrong window is still in the log.
  LogReading(value);
  DeliverReading(value);
}

}  // namespace ZYMUSB
