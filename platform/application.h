// The application seam: the application object, the main form with its one
// panel, and the modal error box. Win32 and Qt realize it; tests use a fake.
#pragma once

#include <functional>
#include <string>

#include "platform/form_description.h"
#include "platform/settings_dialog.h"

namespace platform {

// A window icon; the backend owns the picture.
class Icon {
 public:
  virtual ~Icon() = default;
};

class Panel {
 public:
  virtual ~Panel() = default;
  virtual void SetCaption(const char* text) = 0;
};

class Form {
 public:
  virtual ~Form() = default;
  virtual Panel& Panel1() = 0;
  virtual const Icon& FormIcon() const = 0;
};

class Application {
 public:
  virtual ~Application() = default;

  virtual void Initialize() = 0;
  // The application title: the text of the task-bar button.
  virtual void SetTitle(const char* title) = 0;
  // Takes a copy of the icon.
  virtual void SetIcon(const Icon& icon) = 0;
  // Builds the main form from its description and runs onCreate once, when the
  // form and its panel are complete and before the form is first shown.
  virtual Form& CreateForm(const FormDescription& description,
                           const std::function<void(Form&)>& onCreate) = 0;
  // Shows the main form and runs the message loop, which also serves pending
  // synchronous calls (platform/sync.h), until the main form is closed.
  virtual void Run() = 0;
  // Ends the process at once with the exit code; never waits for other threads.
  [[noreturn]] virtual void EndProcess(int exitCode) = 0;
  // Modal box captioned "Fehler" with the error icon and one OK button; callable
  // from any thread; returns when the user has closed it, or at once where no
  // box can be shown (no desktop), having said so on standard error.
  virtual void ShowErrorBox(const char* text) = 0;
  // Makes the main thread's message loop run the pending synchronous calls soon.
  virtual void WakeMainThread() = 0;
  // Looks, on the main thread just before a reading is typed, at where its
  // keys would go, and reports what it finds with SetHoldCause. A platform
  // that learns of every cause by events has nothing to look at.
  virtual void CheckTypingTarget() {}
  // The window's menu, set before the message loop runs. While the menu or
  // a dialog of its is open, zym-usb's own window is a cause of the hold.
  virtual void SetWindowMenu(WindowMenu /*menu*/) {}
  // The settings dialog, modal; returns once it is closed.
  virtual void ShowSettingsDialog(SettingsDialog& /*dialog*/) {}
  // "Über zym-usb…", modal, its text copyable (UTF-8).
  virtual void ShowAboutBox(const std::string& /*text*/) {}
};

// Why the readings cannot go where the user means them just now: while any
// cause is present they are held in order, and typed once every one is gone.
enum class HoldCause : unsigned {
  SessionLocked,   // the screen is locked: keys would go to the lock screen
  OwnWindow,       // zym-usb's own window (or one of its boxes) has the focus
  ElevatedWindow,  // the focused window runs at a higher integrity level
};
constexpr unsigned HoldCauseCount = 3;
constexpr unsigned HoldCauseBit(HoldCause cause) {
  return 1u << static_cast<unsigned>(cause);
}

// The platform reports, on the main thread, that a cause started or ended;
// reporting the state it is already in changes nothing.
void SetHoldCause(HoldCause cause, bool present);
// The causes present, one bit each (HoldCauseBit).
unsigned HoldCauses();
// Run on the main thread after each change of the causes (the hand-off's hold
// sets it once at start-up); null: nobody listens.
void SetHoldCauseListener(std::function<void()> listener);
// No cause present and no listener (a test's fresh start).
void ResetHoldCauses();

// The application in use, set once at start-up (or by a test).
Application& App();
void SetApplication(Application* application);

// Writes the text as one line to standard error, then shows the error box.
void ShowErrorBox(const char* text);
// The same, with the cause and how to mend it (null or empty: none known):
// the box shows it on a second line, standard error in parentheses after the
// text.
void ShowErrorBox(const char* text, const char* detail);

}  // namespace platform
