#include "app/reading_hold.h"

#include <cstdio>
#include <deque>

#include "app/key_strings.h"
#include "app/options.h"
#include "app/reading_log.h"
#include "keys/literal_keys.h"
#include "keys/send_keys.h"
#include "platform/application.h"
#include "platform/reading_lock.h"
#include "platform/sync.h"

namespace ZYMUSB {
namespace {

// The causes as the title names them, in the order of platform::HoldCause.
constexpr const char* CauseTexts[platform::HoldCauseCount] = {
    "Bildschirm gesperrt",
    "ZYM-Fenster aktiv",
    "Administrator-Programm",
};

// The same, as standard error names them to a user at a terminal.
constexpr const char* CauseLines[platform::HoldCauseCount] = {
    "the screen is locked",
    "zym-usb's own window has the focus",
    "the focused window runs at a higher integrity level (as administrator)",
};

std::deque<std::string> held;
// The causes standard error has told last.
unsigned toldCauses = 0;
constexpr unsigned OwnWindowBit = platform::HoldCauseBit(platform::HoldCause::OwnWindow);
std::string normalTitle;
// A step of typing what is held is queued on the main thread.
bool stepQueued = false;
bool paused = false;
std::size_t notTyped = 0;  // readings that arrived during this pause

bool MayType() {
  return platform::HoldCauses() == 0 && !paused;
}

void ShowCurrentTitle() {
  if (paused) {
    platform::App().SetTitle(PauseTitle(notTyped, held.size()).c_str());
    return;
  }
  platform::App().SetTitle(held.empty() ? normalTitle.c_str()
                                        : HoldTitle(held.size(), platform::HoldCauses()).c_str());
}

// The normal path of every reading: the user's keys before, the value as it
// stands, the user's keys after, as one block that another instance's keys
// never come between. The lock is taken only here, once the reading may go:
// never while it waits for a cause or the cable.
void TypeReading(const std::string& value) {
  const platform::ReadingTurn turn;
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

// One line on standard error: readings wait and why, or go on.
void TellCauses(unsigned causes) {
  if (causes == toldCauses) return;
  toldCauses = causes;
  if (causes == 0) {
    std::fprintf(stderr, "zym-usb: readings are typed again (%zu waiting)\n", held.size());
  } else {
    std::string line = "zym-usb: readings wait:";
    const char* separator = " ";
    for (unsigned i = 0; i < platform::HoldCauseCount; ++i) {
      if ((causes & (1u << i)) == 0) continue;
      line += separator;
      line += CauseLines[i];
      separator = "; ";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

void TypeHeldReading();

// One reading a turn of the message loop: between two, the window stays
// alive, new readings join the queue behind, and a cause that comes back
// (locked again, the focus in zym-usb's window) stops the rest at once.
void QueueStep() {
  if (stepQueued || held.empty() || !MayType()) return;
  stepQueued = true;
  platform::PostToMainThread(&TypeHeldReading);
}

void TypeHeldReading() {
  stepQueued = false;
  if (held.empty() || !MayType()) return;
  platform::App().CheckTypingTarget();
  if (!MayType()) return;  // the change of causes has shown it already
  const std::string value = std::move(held.front());
  held.pop_front();
  TypeReading(value);
  ShowCurrentTitle();
  QueueStep();
}

void Hold(const std::string& value) {
  if (held.size() >= HoldCapacity) {
    const std::string& log = LogPath();
    std::fprintf(stderr, "zym-usb: %zu readings wait already: the reading %s is not typed%s%s%s\n",
                 held.size(), value.c_str(), log.empty() ? "" : " (it is in the log ", log.c_str(),
                 log.empty() ? "" : ")");
    std::fflush(stderr);
    return;
  }
  held.push_back(value);
  if (platform::HoldCauses() != 0) TellCauses(platform::HoldCauses());
  ShowCurrentTitle();
  QueueStep();
}

void CausesChanged() {
  // Every change of the lock and of an elevated window; zym-usb's own window
  // has the focus whenever the user clicks it, which is told only once a
  // reading waits for it.
  const unsigned causes = platform::HoldCauses();
  if (!held.empty() || (causes & ~OwnWindowBit) != (toldCauses & ~OwnWindowBit)) TellCauses(causes);
  if (!held.empty()) ShowCurrentTitle();
  QueueStep();
}

}  // namespace

std::string HoldTitle(std::size_t waiting, unsigned causes) {
  std::string title =
      " " + std::to_string(waiting) + (waiting == 1 ? " Wert wartet" : " Werte warten");
  const char* separator = " - ";
  for (unsigned i = 0; i < platform::HoldCauseCount; ++i) {
    if ((causes & (1u << i)) == 0) continue;
    title += separator;
    title += CauseTexts[i];
    separator = ", ";
  }
  return title;
}

void WatchHoldCauses() {
  platform::SetHoldCauseListener(&CausesChanged);
  // A cause the platform found before (the lock, at start) is told as well.
  if (platform::HoldCauses() != 0) CausesChanged();
}

std::string PauseTitle(std::size_t count, std::size_t waiting) {
  std::string title = " angehalten";
  if (count > 0)
    title += " - " + std::to_string(count) + (count == 1 ? " Wert" : " Werte") + " nicht getippt";
  if (waiting > 0)
    title += (count > 0 ? ", " : " - ") + std::to_string(waiting) +
             (waiting == 1 ? " Wert wartet" : " Werte warten");
  return title;
}

void SetPaused(bool pause) {
  if (pause == paused) return;
  paused = pause;
  if (paused) {
    notTyped = 0;
    std::fprintf(stderr, "zym-usb: typing paused: readings are shown and logged, not typed\n");
  } else {
    std::fprintf(stderr, "zym-usb: typing goes on (%zu %s not typed while paused)\n", notTyped,
                 notTyped == 1 ? "reading was" : "readings were");
  }
  std::fflush(stderr);
  ShowCurrentTitle();
  QueueStep();
}

bool Paused() {
  return paused;
}

void DeliverReading(const std::string& value) {
  if (paused) {
    ++notTyped;
    ShowCurrentTitle();
    return;
  }
  // Behind older readings, whatever the causes say now: the order is kept.
  if (!held.empty() || !MayType()) {
    Hold(value);
    return;
  }
  platform::App().CheckTypingTarget();
  if (!MayType()) {
    Hold(value);
    return;
  }
  TypeReading(value);
}

void ShowTitle(const std::string& title) {
  normalTitle = title;
  ShowCurrentTitle();
}

std::size_t HeldReadings() {
  return held.size();
}

void ClearHold() {
  held.clear();
  normalTitle.clear();
  paused = false;
  notTyped = 0;
  stepQueued = false;
  toldCauses = 0;
  platform::SetHoldCauseListener(nullptr);
}

}  // namespace ZYMUSB
