#include "platform/linux/application/qt_application.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QShortcut>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/keyboard_constants.h"
#include "platform/linux/application/ansi_text.h"
#include "platform/linux/application/desktop_check.h"
#include "platform/linux/application/main_form.h"
#include "platform/linux/x11/connection_lost.h"
#include "platform/sync.h"

namespace platform::linux_backend {
namespace {

const QEvent::Type kRunSyncCalls = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the GUI thread; runs the pending synchronous calls when woken.
class MainThreadEvents final : public QObject {
 protected:
  bool event(QEvent* event) override {
    if (event->type() != kRunSyncCalls) return QObject::event(event);
    platform::RunPendingSyncCalls();
    return true;
  }
};

QtMessageHandler qtDefaultHandler = nullptr;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
int signalPipe[2] = {-1, -1};

void OnEndingSignal(int signalNumber) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signalNumber);
  if (write(signalPipe[1], &number, 1) < 0) {
    // Nothing safe is left to do here; the signal is then lost.
  }
  errno = saved;
}

// Qt ends the process with exit() when its X connection breaks; exit handlers
// could then wait on the reader thread, so the program ends itself first.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("The X11 connection broke"))) X11ConnectionLost();
  if (message.startsWith(QLatin1String("The Wayland connection broke"))) {
    std::fprintf(stderr, "zym-usb: the connection to the Wayland compositor was lost\n");
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
  }
  if (qtDefaultHandler != nullptr) qtDefaultHandler(type, context, message);
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  // As a Windows message box does, Ctrl+C puts the text on the clipboard: a
  // user can paste the fault into a message to whoever looks after the lab.
  const QShortcut copy(QKeySequence::Copy, &box,
                       [&text] { QGuiApplication::clipboard()->setText(text); });
  box.exec();
}

}  // namespace

QtApplication::QtApplication(int& argc, char** argv) : argc_(argc), argv_(argv) {}

QtApplication::~QtApplication() = default;

void QtApplication::AddExitHook(std::function<void()> hook) {
  exitHooks_.push_back(std::move(hook));
}

void QtApplication::Initialize() {
  if (application_ != nullptr) return;
  // Qt would end the process with an abort and a line of its own.
  if (!NoDesktop().empty()) {
    std::fprintf(stderr, "%s\n", NoDesktop().c_str());
    EndProcess(1);
  }
  // Where there is an X server (XWayland on a Wayland session) the window
  // lives there, beside what XTest types into; without one Qt's Wayland
  // platform shows it (xcb stays the fallback when Qt has no Wayland plugin).
  if (!qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
  qtDefaultHandler = qInstallMessageHandler(OnQtMessage);
  application_ = std::make_unique<QApplication>(argc_, argv_);
  // Qt has installed its own by now.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) InstallX11ConnectionLostHandler();
  mainThreadEvents_ = std::make_unique<MainThreadEvents>();
  HandleEndingSignals();
  FollowOwnFocus();
}

void QtApplication::FollowOwnFocus() {
  // Any window of zym-usb's own with the focus (the main window, a box) would
  // receive the keys itself: readings wait until the focus is elsewhere.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, mainThreadEvents_.get(),
                   [](QWindow* window) { SetHoldCause(HoldCause::OwnWindow, window != nullptr); });
  SetHoldCause(HoldCause::OwnWindow, QGuiApplication::focusWindow() != nullptr);
}

void QtApplication::WatchReadable(int fd, std::function<void()> ready) {
  Initialize();
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, mainThreadEvents_.get());
  QObject::connect(notifier, &QSocketNotifier::activated, std::move(ready));
}

void QtApplication::StopWatching(int fd) {
  for (auto* notifier : mainThreadEvents_->findChildren<QSocketNotifier*>()) {
    if (notifier->socket() != fd) continue;
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
}

void QtApplication::HandleEndingSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier =
      new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, mainThreadEvents_.get());
  QObject::connect(notifier, &QSocketNotifier::activated, [this] {
    unsigned char number = 0;
    if (read(signalPipe[0], &number, 1) == 1) EndBySignal(number);
  });
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kEndingSignals) sigaction(number, &action, nullptr);
}

void QtApplication::EndBySignal(int signalNumber) {
  for (const auto& hook : exitHooks_) hook();
  std::fflush(stdout);
  std::fflush(stderr);
  // Ends as the signal would have: the parent sees which one it was.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
  _exit(128 + signalNumber);
}

void QtApplication::SetTitle(const char* title) {
  title_ = FromAnsi(title);
  if (form_ != nullptr) form_->SetIconName(title_);
}

void QtApplication::SetIcon(const Icon& icon) {
  const auto* qtIcon = dynamic_cast<const QtIcon*>(&icon);
  if (qtIcon != nullptr) QApplication::setWindowIcon(qtIcon->Picture());
}

Form& QtApplication::CreateForm(const FormDescription& description,
                                const std::function<void(Form&)>& onCreate) {
  Initialize();
  form_ = std::make_unique<MainForm>(description, QIcon(QStringLiteral(":/zym-usb.png")));
  form_->SetIconName(title_);
  if (onCreate) onCreate(*form_);
  return *form_;
}

void QtApplication::Run() {
  Initialize();
  if (form_ != nullptr) {
    form_->PlaceAndShow();
    form_->SetIconName(title_);
  }
  QApplication::exec();
}

void QtApplication::EndProcess(int exitCode) {
  for (const auto& hook : exitHooks_) hook();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(exitCode);
}

void QtApplication::OnGuiThread(const std::function<void()>& call) {
  if (application_ == nullptr || QThread::currentThread() == application_->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(mainThreadEvents_.get(), call, Qt::BlockingQueuedConnection);
}

void QtApplication::ShowErrorBox(const char* text) {
  if (application_ == nullptr && !NoDesktop().empty()) {
    // The text is on standard error already; say why no box follows.
    std::fprintf(stderr, "%s\n", NoDesktop().c_str());
    std::fflush(stderr);
    return;
  }
  Initialize();
  const QString message = FromAnsi(text);
  OnGuiThread([&] {
    QWidget* parent = form_ != nullptr && form_->isVisible() ? form_.get() : nullptr;
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Fehler"), message);
  });
}

void QtApplication::ShowMessageBox(const char* text, const char* caption, unsigned type) {
  Initialize();
  const QString message = FromAnsi(text);
  const QString title = FromAnsi(caption);
  const QMessageBox::Icon icon =
      (type & 0xF0) == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon;
  OnGuiThread([&] { ShowBox(nullptr, icon, title, message); });
}

void QtApplication::CheckTypingTarget() {
  if (application_ == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (reply == nullptr) return;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  bool own = false;
  for (const QWindow* window : QGuiApplication::topLevelWindows())
    own = own || (window->handle() != nullptr && window->winId() == focus);
  SetHoldCause(HoldCause::OwnWindow, own);
}

void QtApplication::WakeMainThread() {
  if (mainThreadEvents_ == nullptr) return;
  QCoreApplication::postEvent(mainThreadEvents_.get(), new QEvent(kRunSyncCalls));
}

}  // namespace platform::linux_backend
