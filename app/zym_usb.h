// The main window with its one panel, the reader thread that frames
// the cable's bytes into lines, and the hand-off of each line on the main
// thread (display and keystrokes).
#pragma once

#include "platform/application.h"
#include "platform/application_title.h"
#include "platform/form_description.h"
#include "platform/short_string.h"
#include "platform/thread.h"
#include "platform/win_types.h"

namespace ZYMUSB {

class TUSBThread : public platform::Thread {
 public:
  // Empties LineBuffer, then starts the body on its own thread.
  TUSBThread();

  // Runs on the main thread, inside the reader's synchronous call at each
  // carriage return: checks the line in LineBuffer, shows its value and types it.
  static void HandleLine();

 protected:
  void Execute() override;

 private:
  // --reconnect: the cable went missing during a call. The handle goes, the
  // line cut off by the pull is dropped, and the window says so.
  void LoseCable();
  // Tries to open the cable again every ReconnectPeriodMs until it is back
  // and set up as at start, or until the stop request.
  void AwaitCable();
};

class TForm1 {
 public:
  explicit TForm1(platform::Form& window);

  // The form's OnCreate: panel text, application icon, reader thread.
  void FormCreate(TForm1& Sender);

  platform::Form& Window;
  platform::Panel& Panel1;
  TUSBThread* USBThread = nullptr;
};

// The main window, set before FormCreate runs; it lives for the whole process.
extern TForm1* Form1;

// The line being received. The reader thread appends and empties it outside
// its synchronous call, HandleLine reads and rewrites it inside: the call is
// what keeps the two apart.
extern platform::ShortString<128> LineBuffer;

extern const platform::FormDescription Form1Description;

// What CreateForm runs once the form is built: makes Form1, then FormCreate.
void CreateForm1(platform::Form& window);

// --reconnect: the cable is missing and the reader waits for it. Set by the
// start-up before the reader exists, then by the reader alone.
extern bool CableMissing;
// The window's texts: the application's title, the unit after each reading,
// and the panel's and the title's while the cable is ready or missing.
using platform::ApplicationTitle;
constexpr const char* ReadingUnit = " m/s";
constexpr const char* CableReadyText = "USB o.k.";
constexpr const char* CableMissingText = "Kabel fehlt";
constexpr const char* CableMissingTitle = " Kabel fehlt";
// How long the reader waits between two attempts to open a missing cable.
extern unsigned ReconnectPeriodMs;

// The number of bytes in the driver's receive queue.
platform::DWORD BytesWaiting();

}  // namespace ZYMUSB
