// The output through the portal: the desktop hands over a libei connection
// for the session, whose seat gives a keyboard device with the keymap it
// types by; key codes go to the device as the kernel numbers them.
//
// The desktop replaces the device when its layouts change: a key that comes
// while none is there waits a moment for the new one. The lock screen closes
// the session (GNOME: remote access is inhibited while it shows): the
// readings wait in the hold, and after the unlock a new session is started
// with the restore token, which the desktop takes without its dialog. A
// session closed while the screen is not locked was stopped by the user (the
// desktop's sharing indicator): zym-usb ends as when its window is closed.
#include <fcntl.h>
#include <libei.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "app/startup_fault.h"
#include "platform/application.h"
#include "platform/linux/answer_deadline.h"
#include "platform/linux/keyboard/key_pace.h"
#include "platform/linux/keyboard/keymaps.h"
#include "platform/linux/keyboard/kwin/kwin_layouts.h"
#include "platform/linux/keyboard/mutter/gnome_input_sources.h"
#include "platform/linux/keyboard/portal/device_keymaps.h"
#include "platform/linux/keyboard/portal/portal.h"
#include "platform/linux/keyboard/portal/portal_session.h"
#include "platform/linux/session/lock_witnesses.h"
#include "platform/sync.h"

namespace platform::linux_backend {

const char kPortalHelp[] =
    "the desktop portal's remote desktop with libei\n"
    "(where the direct ones are refused; the desktop\n"
    "asks once)";

namespace {

// How long the desktop may take to give the session's keyboard device.
constexpr std::chrono::milliseconds kDeviceWait{5000};
// After a close: how long the lock screen may take to be told.
constexpr std::chrono::milliseconds kLockTold{1500};
// After the unlock: GNOME tells it a moment before it allows remote access
// again, so a refused start is tried again over about three seconds.
constexpr std::array<std::chrono::milliseconds, 7> kAfterUnlock{
    std::chrono::milliseconds(0),   std::chrono::milliseconds(50),  std::chrono::milliseconds(100),
    std::chrono::milliseconds(200), std::chrono::milliseconds(400), std::chrono::milliseconds(800),
    std::chrono::milliseconds(1600)};

constexpr std::size_t kLaterTries = 18;

constexpr std::array<const char*, 2> kScreenSavers = {"org.gnome.ScreenSaver",
                                                      "org.freedesktop.ScreenSaver"};

[[noreturn]] void PortalLost(const std::string& why) {
  std::fprintf(stderr, "zym-usb: the desktop portal's remote desktop was lost: %s\n", why.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

// The XKB text of a device's keymap, compiled; nullptr without one.
KeymapPtr DeviceKeymap(ei_device* device) {
  ei_keymap* keymap = ei_device_keyboard_get_keymap(device);
  if (keymap == nullptr || ei_keymap_get_type(keymap) != EI_KEYMAP_TYPE_XKB) return nullptr;
  const std::size_t size = ei_keymap_get_size(keymap);
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ei_keymap_get_fd(keymap), 0);
  if (text == MAP_FAILED) return nullptr;
  const char* chars = static_cast<const char*>(text);
  KeymapPtr compiled = KeymapFromText(std::string_view(chars, strnlen(chars, size)));
  munmap(text, size);
  return compiled;
}

class PortalKeyboard final : public KeyOutput, public KeyReceiver {
 public:
  ~PortalKeyboard() override {
    ReleaseAll();
    if (watcher_.joinable()) {
      const char stop = 0;
      if (write(stopPipe_[1], &stop, 1) < 0) {
      }
      watcher_.join();
    }
    for (int fd : stopPipe_) {
      if (fd >= 0) close(fd);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    DropEi();
  }

  // On the main thread at start-up: the permission (the dialog, or the
  // token), the connection and the first device.
  bool Open(const NamedKeymap* named, OpenedOutput* opened, std::string* error) {
    portal_ = PortalSession::Connect(error);
    if (!portal_) return false;
    const PermissionOutcome outcome = AskPermission(*portal_, store_);
    if (!outcome.notice.empty()) std::fprintf(stderr, "%s\n", outcome.notice.c_str());
    if (outcome.permission == Permission::Refused)
      ZYMUSB::ReportStartupFault(PortalRefusedFault(), 1);
    if (outcome.permission == Permission::Failed) {
      *error = outcome.error;
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ConnectEi(lock, error)) return false;
    if (named == nullptr) {
      if (keymaps_.Keymap() == nullptr) {
        *error =
            "the desktop's keyboard device has no keymap: name it with --layout "
            "LAYOUT[:VARIANT]";
        return false;
      }
      // KWin's layouts where KWin serves them; GNOME's schema may be
      // installed beside KDE too.
      FollowKwinLayouts();
      if (!kwinLayouts_) sources_ = GnomeInputSources::Follow();
      FollowSources();
      opened->keymap = keymaps_.Changed(&opened->layout);
      if (!opened->keymap) opened->keymap.reset(xkb_keymap_ref(keymaps_.Keymap()));
      opened->keymapSource = "the desktop's, through libei";
    }
    portal_->OnClosed([this] { closedSeen_ = true; });
    if (!Watch(error)) return false;
    return true;
  }

  void Key(XkbKeycode keycode, bool press) override {
    if (keycode < 8 || keycode >= down_.size() + 8) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!press && !down_[keycode - 8]) return;
    // A layout change replaces the device: the key waits for the new one.
    if (device_ == nullptr && !closed_)
      deviceCame_.wait_for(lock, kAnswerDeadline, [this] { return device_ != nullptr || closed_; });
    if (device_ == nullptr) return;
    down_[keycode - 8] = press;
    pace_.Wait();
    ei_device_keyboard_key(device_, keycode - 8, press);
    ei_device_frame(device_, ei_now(ei_));
  }

  bool TypeCharacter(char32_t) override { return false; }

  // A ping that the desktop answers after every event before it.
  void Flush() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ei_ == nullptr || device_ == nullptr) return;
    struct ei_ping* ping = ei_new_ping(ei_);
    ei_ping(ping);
    pings_.push_back(ping);
    const std::uint64_t asked = ++asked_;
    if (!deviceCame_.wait_for(lock, kAnswerDeadline,
                              [&] { return answered_ >= asked || ei_ == nullptr; }) &&
        !toldLate_) {
      toldLate_ = true;
      std::fprintf(stderr,
                   "zym-usb: the desktop has not answered through libei for %lld ms; the keys go "
                   "on without waiting for it\n",
                   static_cast<long long>(kAnswerDeadline.count()));
      std::fflush(stderr);
    }
  }

  void ReleaseAll() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_ != nullptr) {
      for (std::uint32_t code = 0; code < down_.size(); ++code) {
        if (down_[code]) ei_device_keyboard_key(device_, code, false);
      }
      ei_device_frame(device_, ei_now(ei_));
    }
    down_ = {};
    if (ei_ != nullptr) ei_dispatch(ei_);
  }

  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    std::lock_guard<std::mutex> lock(mutex_);
    FollowSources();
    return keymaps_.Changed(layout);
  }

 private:
  // Neither GNOME 48 nor KWin 6.3 tells the group through libei: the layout
  // in use comes from GNOME's input sources, or KWin's keyboard layouts on
  // the bus (served while KWin has more than one). Called with mutex_.
  void FollowSources() {
    if (kwinLayouts_) {
      if (kwinLayouts_->Poll()) keymaps_.SourceChanged(kwinLayouts_->Current());
    } else if (sources_) {
      if (const std::optional<std::uint32_t> source = sources_->ChangedLayout())
        keymaps_.SourceChanged(*source);
    }
  }

  void FollowKwinLayouts() {
    auto layouts = std::make_unique<KwinLayouts>();
    std::string ignored;
    if (!layouts->Open(&ignored) || !layouts->AskCurrent(&ignored)) return;
    keymaps_.SourceChanged(layouts->Current());
    kwinLayouts_ = std::move(layouts);
  }

  // A libei sender on the session's connection, its keyboard resumed; called
  // with mutex_ (lock), which the wait lets go.
  bool ConnectEi(std::unique_lock<std::mutex>& lock, std::string* error) {
    const int fd = portal_->ConnectToEis(error);
    if (fd < 0) return false;
    ei_ = ei_new_sender(this);
    ei_configure_name(ei_, "zym-usb");
    if (const int result = ei_setup_backend_fd(ei_, fd); result < 0) {
      *error = std::string("libei cannot use the desktop's connection: ") + std::strerror(-result);
      DropEi();
      return false;
    }
    closed_ = false;
    const auto deadline = std::chrono::steady_clock::now() + kDeviceWait;
    while (device_ == nullptr) {
      if (!DispatchEi()) {
        *error = "the desktop ended the libei connection before it gave a keyboard";
        DropEi();
        return false;
      }
      if (device_ != nullptr) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        *error = "the desktop gave no keyboard device through libei within " +
                 std::to_string(kDeviceWait.count()) + " ms";
        DropEi();
        return false;
      }
      pollfd poller{ei_get_fd(ei_), POLLIN, 0};
      lock.unlock();
      poll(&poller, 1, static_cast<int>(left.count()));
      lock.lock();
    }
    return true;
  }

  // Handles libei's events; false once the desktop has ended the connection.
  // Called with mutex_.
  bool DispatchEi() {
    if (ei_ == nullptr) return false;
    ei_dispatch(ei_);
    bool connected = true;
    while (ei_event* event = ei_get_event(ei_)) {
      switch (ei_event_get_type(event)) {
        case EI_EVENT_DISCONNECT:
          connected = false;
          break;
        case EI_EVENT_SEAT_ADDED:
          if (seat_ == nullptr) {
            seat_ = ei_seat_ref(ei_event_get_seat(event));
            ei_seat_bind_capabilities(seat_, EI_DEVICE_CAP_KEYBOARD, nullptr);
          }
          break;
        case EI_EVENT_DEVICE_ADDED: {
          ei_device* device = ei_event_get_device(event);
          if (ei_device_has_capability(device, EI_DEVICE_CAP_KEYBOARD)) {
            if (added_ != nullptr) ei_device_unref(added_);
            added_ = ei_device_ref(device);
            keymaps_.DeviceAdded(DeviceKeymap(device));
          }
          break;
        }
        case EI_EVENT_DEVICE_RESUMED:
          if (ei_event_get_device(event) == added_) {
            device_ = added_;
            ei_device_start_emulating(device_, ++sequence_);
            down_ = {};
            deviceCame_.notify_all();
            if (sequence_ > 1) TellNewDevice();
          }
          break;
        case EI_EVENT_DEVICE_PAUSED:
          if (ei_event_get_device(event) == device_) device_ = nullptr;
          break;
        case EI_EVENT_DEVICE_REMOVED:
          if (ei_event_get_device(event) == added_) {
            device_ = nullptr;
            ei_device_unref(added_);
            added_ = nullptr;
            keymaps_.DeviceRemoved();
          }
          break;
        case EI_EVENT_KEYBOARD_MODIFIERS:
          keymaps_.GroupChanged(ei_event_keyboard_get_xkb_group(event));
          break;
        case EI_EVENT_PONG:
          if (!pings_.empty()) {
            ei_ping_unref(pings_.front());
            pings_.pop_front();
          }
          ++answered_;
          toldLate_ = false;
          deviceCame_.notify_all();
          break;
        default:
          break;
      }
      ei_event_unref(event);
    }
    return connected;
  }

  // A layout change of the desktop (or a session after the lock): the
  // keymap typed by from the next reading on, told as the start-up line
  // tells the first.
  void TellNewDevice() {
    const char* name = keymaps_.Keymap() != nullptr
                           ? xkb_keymap_layout_get_name(keymaps_.Keymap(), keymaps_.Layout())
                           : nullptr;
    std::fprintf(stderr,
                 "zym-usb: the desktop gave a new keyboard device, with the keymap \"%s\"\n",
                 name != nullptr ? name : "?");
    std::fflush(stderr);
  }

  // Called with mutex_.
  void DropEi() {
    device_ = nullptr;
    if (added_ != nullptr) added_ = ei_device_unref(added_);
    if (seat_ != nullptr) seat_ = ei_seat_unref(seat_);
    for (struct ei_ping* ping : pings_) ei_ping_unref(ping);
    pings_.clear();
    answered_ = asked_;
    if (ei_ != nullptr) ei_ = ei_unref(ei_);
    keymaps_.DeviceRemoved();
    deviceCame_.notify_all();
  }

  // Between readings the watcher follows the portal (the session's close,
  // the unlock) and libei (the devices, the group, the answers to pings).
  bool Watch(std::string* error) {
    if (pipe2(stopPipe_, O_CLOEXEC) != 0 || !WatchUnlock()) {
      *error = "cannot watch the desktop portal's session";
      return false;
    }
    watcher_ = std::thread([this] {
      for (;;) {
        // What the bus's callbacks saw is followed here, outside them: the
        // calls it takes handle the bus themselves.
        if (!portal_->Process()) PortalLost("the session bus broke");
        int eiFd = -1;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (ei_ != nullptr && !DispatchEi()) OnEiEnded();
          if (ei_ != nullptr) eiFd = ei_get_fd(ei_);
        }
        if (std::exchange(closedSeen_, false)) OnSessionClosed();
        const int timeout = FollowClose();
        if (std::exchange(unlockSeen_, false) && waiting_) {
          Restore();
          continue;  // the new connection's descriptor is watched from now on
        }
        std::array<pollfd, 3> fds = {pollfd{portal_->Fd(), portal_->Events(), 0},
                                     pollfd{stopPipe_[0], POLLIN, 0}, pollfd{eiFd, POLLIN, 0}};
        if (poll(fds.data(), eiFd >= 0 ? 3 : 2, timeout) < 0 && errno != EINTR) return;
        if ((fds[1].revents & POLLIN) != 0) return;
      }
    });
    return true;
  }

  bool WatchUnlock() {
    for (const char* saver : kScreenSavers) {
      const std::string match =
          std::string("type='signal',interface='") + saver + "',member='ActiveChanged'";
      if (sd_bus_add_match(portal_->Bus(), nullptr, match.c_str(), OnActiveChanged, this) < 0)
        return false;
    }
    return true;
  }

  // The desktop's libei connection ended: GNOME's lock ends it without the
  // portal's telling the session's close. Called with mutex_.
  void OnEiEnded() {
    DropEi();
    closed_ = true;
    closedSeen_ = true;
  }

  // On the watcher thread, from the portal's Closed signal.
  // The readings wait from the close on: the lock screen may be told a
  // moment later. Whether the screen is locked is asked without waiting for
  // the answer (the shell is busy showing its lock screen), and its signal
  // counts as well.
  void OnSessionClosed() {
    if (waiting_ || closePending_) return;  // told twice: by libei and by the portal
    portal_->Close();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      DropEi();
      closed_ = true;
    }
    PostToMainThread([] { ReportLocked(LockWitness::RemoteDesktop, true); });
    closePending_ = true;
    lockSeen_ = false;
    closeDeadline_ = std::chrono::steady_clock::now() + kLockTold;
    for (const char* saver : kScreenSavers) {
      const char* path = std::strcmp(saver, kScreenSavers[0]) == 0 ? "/org/gnome/ScreenSaver"
                                                                   : "/org/freedesktop/ScreenSaver";
      sd_bus_call_method_async(portal_->Bus(), nullptr, saver, path, saver, "GetActive",
                               OnGetActive, this, "");
    }
  }

  // After a close: the lock, once told, is waited out; no lock within the
  // time means the user stopped the session. The poll's timeout until then.
  int FollowClose() {
    if (!closePending_) return -1;
    if (lockSeen_) {
      closePending_ = false;
      waiting_ = true;
      return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        closeDeadline_ - std::chrono::steady_clock::now());
    if (left.count() > 0) return static_cast<int>(left.count()) + 1;
    closePending_ = false;
    std::fprintf(stderr,
                 "zym-usb: its remote-desktop session was stopped on the desktop: zym-usb ends, "
                 "as when its window is closed\n");
    std::fflush(stderr);
    PostToMainThread([] { App().EndProcess(0); });
    return -1;
  }

  static int OnGetActive(sd_bus_message* reply, void* data, sd_bus_error*) {
    int active = 0;
    if (sd_bus_message_get_error(reply) == nullptr &&
        sd_bus_message_read(reply, "b", &active) >= 0 && active != 0)
      static_cast<PortalKeyboard*>(data)->lockSeen_ = true;
    return 0;
  }

  static int OnActiveChanged(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* self = static_cast<PortalKeyboard*>(data);
    int active = 1;
    if (sd_bus_message_read(message, "b", &active) < 0) return 0;
    if (active != 0) {
      self->lockSeen_ = true;
    } else {
      self->unlockSeen_ = true;
    }
    return 0;
  }

  // After the unlock: a new session with the kept token, no dialog.
  // A loaded desktop may take longer: after those tries, one every
  // 1.6 s for half a minute, unless the screen is locked again meanwhile.
  void Restore() {
    std::string why;
    lockSeen_ = false;
    for (std::size_t step = 0; step < kAfterUnlock.size() + kLaterTries; ++step) {
      const std::chrono::milliseconds pause =
          step < kAfterUnlock.size() ? kAfterUnlock[step] : kAfterUnlock.back();
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
      if (lockSeen_) return;
      const PermissionOutcome outcome = RestorePermission(*portal_, store_);
      if (!outcome.notice.empty()) std::fprintf(stderr, "%s\n", outcome.notice.c_str());
      if (outcome.permission == Permission::Refused) {
        PostToMainThread([] { ZYMUSB::ReportStartupFault(PortalRefusedFault(), 1); });
        break;
      }
      if (outcome.permission == Permission::Failed) {
        why = outcome.error;
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      std::string error;
      if (!ConnectEi(lock, &error)) PortalLost(error);
      waiting_ = false;
      PostToMainThread([] { ReportLocked(LockWitness::RemoteDesktop, false); });
      return;
    }
    if (!why.empty()) {
      std::fprintf(stderr,
                   "zym-usb: the desktop started no new session after the unlock (%s); the "
                   "readings wait for the next unlock\n",
                   why.c_str());
      std::fflush(stderr);
    }
  }

  std::mutex mutex_;
  std::condition_variable deviceCame_;  // a device, a pong, the end
  std::unique_ptr<PortalSession> portal_;
  RestoreTokenStore store_ = RestoreTokenStore::ForUser();
  ei* ei_ = nullptr;
  ei_seat* seat_ = nullptr;
  ei_device* added_ = nullptr;   // the keyboard device, resumed or not
  ei_device* device_ = nullptr;  // the same while resumed, emulating
  std::uint32_t sequence_ = 0;
  bool closed_ = false;  // the session is gone: nothing waits for a device
  DeviceKeymaps keymaps_;
  std::unique_ptr<GnomeInputSources> sources_;
  std::unique_ptr<KwinLayouts> kwinLayouts_;
  // The function ei_ping hides the struct's name.
  std::deque<struct ei_ping*> pings_;
  std::uint64_t asked_ = 0;
  std::uint64_t answered_ = 0;
  bool toldLate_ = false;
  // The watcher thread's own: what the callbacks saw, and a session closed by
  // the lock.
  bool closedSeen_ = false;
  bool lockSeen_ = false;
  bool unlockSeen_ = false;
  bool closePending_ = false;  // closed: the lock, or the user's stop?
  std::chrono::steady_clock::time_point closeDeadline_;
  bool waiting_ = false;
  std::array<bool, 768> down_{};
  // The desktop passes each key on to the focused window: not faster than a
  // window that reads once a frame takes them.
  KeyPace pace_{kWindowKeysPerFrame, kFrame};
  int stopPipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace

bool PortalOffered(OutputContext&) {
  return RemoteDesktopPortalOffered();
}

OpenedOutput OpenPortal(OutputContext& context, std::string* error) {
  auto keyboard = std::make_shared<PortalKeyboard>();
  OpenedOutput opened;
  const NamedKeymap* named = context.Named();
  if (!keyboard->Open(named, &opened, error)) return {};
  opened.output = keyboard;
  if (named != nullptr) {
    ChooseKeymap(context, &opened, [](OpenedOutput*) { return true; });
  } else {
    opened.receiver = keyboard;
  }
  return opened;
}

}  // namespace platform::linux_backend
