#include "platform/linux/keyboard/uinput/uinput_output.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace platform::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

// The kernel gives each reader of a keyboard a queue of 64 events (evdev's
// minimum buffer) and drops the whole queue when it overflows. A key event is
// two of them (EV_KEY, then SYN_REPORT). The output sends at most 24 key
// events in any 50 ms (480 a second, about 240 characters): a compositor may
// stall for 66 ms, four frames, before its queue overflows, and one behind
// libinput on a slow machine reads that late. A line running flat out waits
// in the tty's buffer instead.
constexpr std::size_t kKeysPerWindow = 24;
constexpr std::chrono::microseconds kWindow{50'000};
// After the device appears, udev sets it up and only then do the readers
// open it: the first key waits for that (at most this long after creation).
constexpr std::chrono::milliseconds kReadersBound{2000};
constexpr std::chrono::milliseconds kReadersSettle{100};

int RealIoctl(int fd, unsigned long request, unsigned long arg) {
  return ::ioctl(fd, request, arg);
}

}  // namespace

UinputOutput::UinputOutput(int fd, Ioctl ioctl)
    : fd_(fd), ioctl_(std::move(ioctl)), pace_(kKeysPerWindow, kWindow) {}

std::unique_ptr<UinputOutput> UinputOutput::Open(std::string* error) {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open /dev/uinput: ") + std::strerror(errno);
    return nullptr;
  }
  return OnDescriptor(fd, RealIoctl, error);
}

std::unique_ptr<UinputOutput> UinputOutput::OnDescriptor(int fd, Ioctl ioctl, std::string* error) {
  std::unique_ptr<UinputOutput> output(new UinputOutput(fd, std::move(ioctl)));
  if (!output->Create(error)) return nullptr;
  return output;
}

bool UinputOutput::Create(std::string* error) {
  auto fail = [&](const char* what) {
    *error =
        std::string("cannot set up the uinput keyboard (") + what + "): " + std::strerror(errno);
    return false;
  };
  if (ioctl_(fd_, UI_SET_EVBIT, EV_KEY) < 0) return fail("UI_SET_EVBIT");
  // Keyboard codes only: no buttons, so that no reader takes it for a mouse.
  for (unsigned code = 1; code < BTN_MISC; ++code) {
    if (ioctl_(fd_, UI_SET_KEYBIT, code) < 0) return fail("UI_SET_KEYBIT");
  }
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  setup.id.vendor = 0x5a59;  // "ZY"
  setup.id.product = 0x0001;
  std::strncpy(setup.name, "zym-usb virtual keyboard", UINPUT_MAX_NAME_SIZE - 1);
  if (ioctl_(fd_, UI_DEV_SETUP, reinterpret_cast<unsigned long>(&setup)) < 0)
    return fail("UI_DEV_SETUP");
  if (ioctl_(fd_, UI_DEV_CREATE, 0) < 0) return fail("UI_DEV_CREATE");
  created_ = true;
  createdAt_ = Clock::now();
  char sysName[64] = "";
  if (ioctl_(fd_, UI_GET_SYSNAME(sizeof sysName), reinterpret_cast<unsigned long>(sysName)) >= 0)
    sysName_.assign(sysName, strnlen(sysName, sizeof sysName));
  return true;
}

UinputOutput::~UinputOutput() {
  ReleaseAll();
  if (fd_ >= 0) ::close(fd_);
}

// Ready once udev has recorded the device's event node (readers open it when
// udev announces it), and a moment later. Without a name (a test's
// descriptor) there is nobody to wait for.
void UinputOutput::WaitForReaders() {
  readersWaitedFor_ = true;
  if (sysName_.empty()) return;
  namespace fs = std::filesystem;
  const fs::path device = fs::path("/sys/devices/virtual/input") / sysName_;
  const auto deadline = createdAt_ + kReadersBound;
  while (Clock::now() < deadline) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(device, ignored)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("event")) continue;
      struct stat node {};
      if (::stat(("/dev/input/" + name).c_str(), &node) != 0) continue;
      const std::string record = "/run/udev/data/c" + std::to_string(major(node.st_rdev)) + ":" +
                                 std::to_string(minor(node.st_rdev));
      if (fs::exists(record, ignored)) {
        std::this_thread::sleep_until(std::min(deadline, Clock::now() + kReadersSettle));
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool UinputOutput::Write(unsigned short type, unsigned short code, int value) {
  input_event event{};
  event.type = type;
  event.code = code;
  event.value = value;
  // The kernel stamps the time itself.
  const char* bytes = reinterpret_cast<const char*>(&event);
  std::size_t left = sizeof event;
  while (left > 0) {
    const ssize_t n = ::write(fd_, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (n <= 0) {
      if (!writeFailed_) {
        writeFailed_ = true;
        std::fprintf(stderr, "zym-usb: the uinput keyboard takes no more keys: %s\n",
                     n < 0 ? std::strerror(errno) : "nothing written");
        std::fflush(stderr);
      }
      return false;
    }
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool UinputOutput::WriteKey(unsigned short code, bool press) {
  if (!Write(EV_KEY, code, press ? 1 : 0) || !Write(EV_SYN, SYN_REPORT, 0)) return false;
  writeFailed_ = false;  // a later failure is told again
  return true;
}

void UinputOutput::Key(XkbKeycode keycode, bool press) {
  // XKB numbers a key as its evdev code plus 8.
  if (keycode < 9 || keycode - 8 >= BTN_MISC) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!created_) return;
  if (!readersWaitedFor_) WaitForReaders();
  pace_.Wait();
  const auto code = static_cast<unsigned short>(keycode - 8);
  if (WriteKey(code, press)) down_[code] = press;
}

void UinputOutput::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!created_) return;
  for (unsigned short code = 0; code < down_.size(); ++code) {
    if (down_[code] && WriteKey(code, false)) down_[code] = false;
  }
  ioctl_(fd_, UI_DEV_DESTROY, 0);
  created_ = false;
}

}  // namespace platform::linux_backend
