// Any byte stream from the cable, split into any reads, through the real
// reader thread and hand-off: the scripted driver serves the reads, the fake
// application serves the reader's synchronous calls on this thread, and the
// recording keyboard takes the keys. What the keyboard received must be
// exactly the accepted readings, each followed by one Enter, worked out here
// from the line rules alone: lines end at a carriage return, line feeds are
// dropped, a line keeps its first 128 characters; a reading has a comma as its
// second character, its value is its first four characters, and a value with
// a control character is no reading; every byte with a character in
// Windows-1252 arrives as that character, the five without one are left out.
// Cable bytes never open a box, never press Control or Alt and never type a
// key that is no character.
//
// All on this one thread: the reader that the main window starts is not given
// a thread of its own (platform::SetThreadStarter keeps its body), and this
// thread is the main thread, so its synchronous call runs in place. For each
// input the reader's body runs here until it waits idle for more bytes, where
// the scripted driver ends it; it holds nothing of its own at that wait, so
// the next input's run goes on as the loop would. Between inputs what the
// reader and the fakes carry over is reset (the unfinished line, the keys, the
// panel, the recorded calls). Two thread switches per line, as the threaded
// hand-off makes them, would cost far more than the framing; that hand-off is
// tested by the unit tests under ThreadSanitizer and the end-to-end cases.
//
// Input: the first byte gives how many split sizes follow (0 to 15), each the
// size of one read less one; the rest is the stream, and what the sizes leave
// is the last read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/zym_usb.h"
#include "device/d2xx_unit.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "tests/fakes/ansi_text.h"
#include "tests/fakes/fake_application.h"
#include "tests/fakes/recording_keyboard.h"
#include "tests/fakes/scripted_driver.h"

namespace {

constexpr std::size_t LineCapacity = 128;

struct Expected {
  std::string typed;  // as RecordingKeyboard::TypedText shows it
  int enters = 0;
  std::string lastValue;
};

bool IsControlCharacter(unsigned char c) {
  return c < 32 || c == 127;
}

void AcceptLine(const std::string& line, Expected& expected) {
  if (line.size() < 2 || line[1] != ',') return;
  const std::string value = line.substr(0, 4);
  for (unsigned char c : value) {
    if (IsControlCharacter(c)) return;
  }
  for (unsigned char c : value) {
    if (fakes::HasCharacter(c)) expected.typed += fakes::Utf8FromAnsi(std::string(1, c));
  }
  expected.typed += '\n';
  ++expected.enters;
  expected.lastValue = value;
}

Expected ExpectedFrom(std::string_view stream) {
  Expected expected;
  std::string line;
  for (unsigned char c : stream) {
    if (c == '\r') {
      AcceptLine(line, expected);
      line.clear();
    } else if (c != '\n' && line.size() < LineCapacity) {
      line += static_cast<char>(c);
    }
  }
  return expected;
}

[[noreturn]] void Fail(const char* what, const std::string& got, const std::string& wanted) {
  std::fprintf(stderr, "%s\n  got:    \"%s\"\n  wanted: \"%s\"\n", what, got.c_str(),
               wanted.c_str());
  std::abort();
}

// Thrown by the scripted driver when the reader waits with nothing left to
// read: the input is framed and handed over.
struct InputFramed {};

// The program on its fakes, with the main window built and its reader's body
// kept to run in place.
class Harness {
 public:
  Harness() {
    platform::SetMainThread();
    platform::SetThreadStarter(
        [this](std::function<void()> body) { readerBody_ = std::move(body); });
    platform::SetKeyboard(&keyboard);
    D2XXUnit::DeviceHandle = fakes::ScriptedDriver::kHandle;
    ZYMUSB::Form1 = nullptr;
    driver.OnIdleWait([] { throw InputFramed{}; });
    app.CreateForm(ZYMUSB::Form1Description, ZYMUSB::CreateForm1);
    if (!readerBody_) Fail("the main window started no reader", "", "");
    RunReader();
    startCaption_ = app.Form1().Panel1().Caption();
    Reset();
  }

  ZYMUSB::TUSBThread& Reader() { return *ZYMUSB::Form1->USBThread; }

  // Runs the reader until it has framed and handed over every byte it was
  // given and waits idle for more.
  void RunReader() {
    readerBody_();
    const std::exception_ptr end = Reader().FatalException();
    if (!end) Fail("the reader ended", "", "");
    try {
      std::rethrow_exception(end);
    } catch (const InputFramed&) {
      return;
    } catch (...) {
      Fail("the reader ended with an error", "", "");
    }
  }

  // What an input leaves, while the reader waits idle: its unfinished line,
  // the keys, the panel and the records.
  void Reset() {
    ZYMUSB::LineBuffer.Clear();
    keyboard.Reset();
    app.Form1().Panel1().Reset(startCaption_.c_str());
    app.ClearEvents();
    driver.ClearCalls();
  }

  fakes::FakeApplication app;
  fakes::ScriptedDriver driver;
  fakes::RecordingKeyboard keyboard;

 private:
  std::function<void()> readerBody_;
  std::string startCaption_;  // what the start-up left in the panel
};

Harness& TheHarness() {
  // Never destroyed: the fakes stay in place until the process ends.
  static Harness* harness = new Harness;
  return *harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t splits = data[0] % 16;
  if (size < 1 + splits) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1 + splits),
                                size - 1 - splits);

  Harness& h = TheHarness();
  std::size_t at = 0;
  for (std::size_t i = 0; i < splits && at < stream.size(); ++i) {
    const std::size_t n = std::min<std::size_t>(data[1 + i] + 1u, stream.size() - at);
    h.driver.AddChunk(stream.substr(at, n));
    at += n;
  }
  if (at < stream.size()) h.driver.AddChunk(stream.substr(at));
  h.RunReader();

  const Expected expected = ExpectedFrom(stream);
  const std::string typed = h.keyboard.TypedText();
  if (typed != expected.typed) Fail("typed text differs", typed, expected.typed);

  int enters = 0;
  for (const fakes::KeyEvent& e : h.keyboard.Events()) {
    if (e.vk == platform::VK_CONTROL || e.vk == platform::VK_MENU) {
      Fail("Control or Alt pressed from cable data", typed, expected.typed);
    }
    if (e.vk == platform::VK_RETURN && (e.flags & platform::KEYEVENTF_KEYUP) == 0) ++enters;
  }
  if (enters != expected.enters) Fail("wrong number of Enters", typed, expected.typed);
  if (!h.keyboard.KeysHeldDown().empty()) Fail("a key is left down", typed, expected.typed);
  if (!h.keyboard.Boxes().empty()) Fail("a box was shown", h.keyboard.Boxes()[0].text, "");
  const std::string caption = h.app.Form1().Panel1().Caption();
  const std::string wantedCaption =
      expected.enters > 0 ? expected.lastValue + " m/s" : std::string("USB o.k.");
  if (caption != wantedCaption) Fail("panel caption differs", caption, wantedCaption);
  // Within the input, so that what it allocated is freed in it too: more
  // allocations than frees would make the fuzzer search for a leak each time.
  h.Reset();
  return 0;
}
