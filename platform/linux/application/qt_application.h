// The application seam on Qt 6 Widgets: QApplication's event loop is the
// message loop, the main form a QWidget, the error box a QMessageBox, and the
// wake-up of the synchronous call a posted event.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/application.h"

class QApplication;

namespace platform::linux_backend {

class MainForm;

class QtApplication final : public Application {
 public:
  QtApplication(int& argc, char** argv);
  ~QtApplication() override;

  // Run by EndProcess before the process ends, on the thread that ends it.
  void AddExitHook(std::function<void()> hook);
  // A modal box with the caption and one OK button (the error icon when the
  // type asks for it), on the GUI thread whichever thread asks.
  void ShowMessageBox(const char* text, const char* caption, unsigned type);
  // Runs ready on the GUI thread whenever fd has something to read.
  void WatchReadable(int fd, std::function<void()> ready);
  void StopWatching(int fd);

  void Initialize() override;
  void SetTitle(const char* title) override;
  void SetIcon(const Icon& icon) override;
  Form& CreateForm(const FormDescription& description,
                   const std::function<void(Form&)>& onCreate) override;
  void Run() override;
  [[noreturn]] void EndProcess(int exitCode) override;
  void ShowErrorBox(const char* text) override;
  void WakeMainThread() override;
  // On X11, asks the X server which window has the focus: Qt learns of a
  // change only when its event has been read, and a reading that comes
  // between must not go to zym-usb's own window.
  void CheckTypingTarget() override;
  void SetWindowMenu(WindowMenu menu) override;
  void ShowSettingsDialog(SettingsDialog& dialog) override;
  void ShowAboutBox(const std::string& text) override;

 private:
  void OnGuiThread(const std::function<void()>& call);
  // Signals that end the process are handled on the GUI thread, between two
  // keys, so that the exit hooks can let go of what is held down.
  void HandleEndingSignals();
  // Reports zym-usb's own windows having the focus as a cause of the hold.
  void FollowOwnFocus();
  [[noreturn]] void EndBySignal(int signalNumber);
  // The window's menu at the point; what it chooses runs once it is closed.
  void ShowWindowMenu(QPoint at);
  // While the menu or a dialog of it is open, zym-usb's own window is a
  // cause of the hold, wherever the X focus is.
  void OwnUiOpened(bool open);
  void ReportOwnWindow();

  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QObject> mainThreadEvents_;
  std::unique_ptr<MainForm> form_;
  QString title_;
  std::vector<std::function<void()>> exitHooks_;
  WindowMenu menu_;
  int ownUiOpen_ = 0;
};

}  // namespace platform::linux_backend
