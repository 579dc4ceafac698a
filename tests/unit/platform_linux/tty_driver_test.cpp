// The driver's calls on the kernel tty, against a pseudo-terminal as the cable.
#include "platform/linux/driver/tty_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "test_support.h"

namespace platform::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

class TtyDriverTest : public ::testing::Test {
 protected:
  TtyDriverTest() : sysfs(dir), ft(TtyDriver()) {
    sysfs.AddTtyUsb("ttyUSB0", "FT232R USB UART", "A10", "/dev/null");
    sysfs.AddTtyUsb("ttyUSB1", "ZYM / USB", "A11", pty.SlavePath());
    SetTtyRoots({sysfs.SysfsRoot(), sysfs.DevRoot()});
    SetTtyDevicePath(nullptr);
  }
  ~TtyDriverTest() override {
    CloseTty(handle);
    SetTtyDevicePath(nullptr);
  }

  FT_STATUS Open(const char* description = "ZYM / USB") {
    return ft.FT_OpenEx(const_cast<char*>(description), FT_OPEN_BY_DESCRIPTION, &handle);
  }

  // The queue once at least `count` bytes have arrived (or after a few seconds).
  DWORD QueueOnce(DWORD count) {
    DWORD queued = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (ft.FT_GetQueueStatus(handle, &queued) == FT_OK && queued < count &&
           Clock::now() < deadline)
      ft.WaitForReceive(handle, 10);
    return queued;
  }

  // The line settings as the terminal holds them (the master reads the slave's).
  termios Settings() const {
    termios t{};
    EXPECT_EQ(tcgetattr(pty.Master(), &t), 0);
    return t;
  }

  std::string Detail() const { return ft.LastFailureDetail(); }

  platform_linux_test::PtyPair pty;
  platform_linux_test::TempDir dir;
  platform_linux_test::FakeSysfs sysfs;
  DriverFunctions ft;
  FT_HANDLE handle = nullptr;
};

TEST_F(TtyDriverTest, OpensThePortWhoseUsbProductIsTheDescription) {
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_STREQ(ft.LastFailureDetail(), "");
  pty.Send("1,23\r\n");
  EXPECT_EQ(QueueOnce(6), 6u);  // the bytes of this pty: the right port
}

TEST_F(TtyDriverTest, OpensBySerialNumber) {
  ASSERT_EQ(ft.FT_OpenEx(const_cast<char*>("A11"), FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
  pty.Send("x");
  EXPECT_EQ(QueueOnce(1), 1u);
}

TEST_F(TtyDriverTest, OpensExclusivelyAndRawAtOnce) {
  ASSERT_EQ(Open(), FT_OK);
  // Root may open an exclusive tty anyway; anyone else gets EBUSY.
  const int second = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (second < 0) {
    EXPECT_EQ(errno, EBUSY);
  } else {
    int exclusive = 0;
    EXPECT_EQ(ioctl(second, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    close(second);
  }
  // Nothing echoed back down the cable, nothing held back for a newline.
  const termios t = Settings();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(TtyDriverTest, UnknownDescriptionIsNotFound) {
  EXPECT_EQ(Open("Other / USB"), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
  EXPECT_NE(Detail().find("\"Other / USB\""), std::string::npos) << Detail();
  EXPECT_NE(Detail().find("--device"), std::string::npos) << Detail();
}

TEST_F(TtyDriverTest, DevicePathIsOpenedWhateverTheDescription) {
  SetTtyDevicePath(pty.SlavePath().c_str());
  ASSERT_EQ(Open("no such description"), FT_OK);
  pty.Send("ab");
  EXPECT_EQ(QueueOnce(2), 2u);
}

TEST_F(TtyDriverTest, OpenFailuresTellNotFoundFromNotOpened) {
  const std::string file = dir.WriteFile("plain-file", "1,23\r\n");
  const std::string directory = dir.MakeDir("a-directory");
  struct Case {
    std::string path;
    FT_STATUS status;
    const char* detail;
  } cases[] = {
      {dir.Path() + "/no-such-tty", FT_DEVICE_NOT_FOUND, "--device PFAD"},
      {file, FT_DEVICE_NOT_OPENED, "ist kein serieller Anschluss"},
      {directory, FT_DEVICE_NOT_OPENED,
       "nicht \xF6"
       "ffnen"},
  };
  for (const Case& c : cases) {
    SetTtyDevicePath(c.path.c_str());
    EXPECT_EQ(Open(), c.status) << c.path;
    EXPECT_NE(Detail().find(c.path), std::string::npos) << Detail();
    EXPECT_NE(Detail().find(c.detail), std::string::npos) << Detail();
  }
}

TEST_F(TtyDriverTest, PortThatVanishedAfterTheSearchIsNotFound) {
  sysfs.AddTtyUsb("ttyUSB2", "Gone / USB", "", dir.Path() + "/vanished");
  EXPECT_EQ(Open("Gone / USB"), FT_DEVICE_NOT_FOUND);
}

TEST_F(TtyDriverTest, PortHeldByThisProgramAlreadyIsInUse) {
  ASSERT_EQ(Open(), FT_OK);
  FT_HANDLE second = nullptr;
  EXPECT_EQ(ft.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &second),
            FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(Detail().find(sysfs.DevRoot() + "/ttyUSB1 wird von einem anderen Programm benutzt"),
            std::string::npos)
      << Detail();
}

// Two instruments: the second open takes the next free cable, the third
// finds both taken and says how many there are; each names its cable for the
// tooltip.
TEST_F(TtyDriverTest, TheNextFreeCableAndAllTaken) {
  platform_linux_test::PtyPair second;
  sysfs.AddTtyUsb("ttyUSB2", "ZYM / USB", "A12", second.SlavePath());
  const auto serialOf = [&](FT_HANDLE h) {
    CableIdentity identity;
    ft.IdentifyCable(h, &identity);
    return std::string(identity.serial) + " of " + std::to_string(identity.alike);
  };
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(serialOf(handle), "A11 of 2");
  FT_HANDLE next = nullptr;
  ASSERT_EQ(ft.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &next), FT_OK);
  EXPECT_EQ(serialOf(next), "A12 of 2");
  second.Send("x");
  DWORD queued = 0;
  for (int i = 0; i < 500 && queued == 0; ++i) {
    ft.WaitForReceive(next, 10);
    ASSERT_EQ(ft.FT_GetQueueStatus(next, &queued), FT_OK);
  }
  EXPECT_EQ(queued, 1u);  // the second pty's byte: the second port

  FT_HANDLE third = nullptr;
  EXPECT_EQ(ft.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &third),
            FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(
      Detail().rfind("2 ZYM-Kabel gefunden (" + sysfs.DevRoot() + "/ttyUSB1, " + sysfs.DevRoot() +
                         "/ttyUSB2), alle werden von anderen Programmen "
                         "benutzt",
                     0),
      0u)
      << Detail();
  CloseTty(next);

  // By its serial number, the same cable is named.
  ASSERT_EQ(ft.FT_OpenEx(const_cast<char*>("A12"), FT_OPEN_BY_SERIAL_NUMBER, &next), FT_OK);
  EXPECT_EQ(serialOf(next), "A12 of 2");
  CloseTty(next);
}

// Runs `body` in a child process and hands back what it wrote to the pipe.
template <typename Body>
std::string InChild(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::string text = body();
    if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST_F(TtyDriverTest, PortHeldByAnotherProgramIsWaitedForAndRefusedOnlyIfItStays) {
  // A program that simply has the port open and would take its share of
  // every reading; one that lets go after a second, as ModemManager does after
  // its probe; another zym-usb (locked and exclusive). In this order: a
  // pseudo-terminal stays exclusive after its holder has gone.
  struct Case {
    bool plainOpen;
    bool letsGo;
  } cases[] = {{true, false}, {true, true}, {false, false}};
  for (const Case& c : cases) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
      const bool held =
          c.plainOpen ? open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY) >= 0 : Open() == FT_OK;
      const char ok = held ? 'y' : 'n';
      if (write(ready[1], &ok, 1) < 0) _exit(2);
      if (c.letsGo) {
        sleep(1);
        _exit(0);
      }
      pause();
      _exit(0);
    }
    close(ready[1]);  // a holder that dies unready ends the read
    char ok = 0;
    const bool held = read(ready[0], &ok, 1) == 1 && ok == 'y';
    const FT_STATUS status = held ? Open() : FT_OK;
    const std::string detail = Detail();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    const std::string name = std::string(c.plainOpen ? "plain open" : "zym-usb") +
                             (c.letsGo ? " letting go" : " staying");
    ASSERT_TRUE(held) << name << ": " << detail;
    if (c.letsGo) {
      EXPECT_EQ(status, FT_OK) << name << ": " << detail;
      EXPECT_NE(handle, nullptr) << name;
      CloseTty(handle);
      handle = nullptr;
      continue;
    }
    EXPECT_EQ(status, FT_DEVICE_NOT_OPENED) << name;
    EXPECT_EQ(handle, nullptr) << name;
    EXPECT_NE(detail.find("von einem anderen Programm benutzt ("), std::string::npos) << detail;
    EXPECT_NE(detail.find("pid " + std::to_string(holder)), std::string::npos) << detail;
  }
}

TEST_F(TtyDriverTest, PermissionDeniedTellsHowToGetAccess) {
  // Root opens anything; a child that has given up root meets the permission.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0), 0);
  const std::string result = InChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return std::string("setuid");
    const FT_STATUS status = Open();
    return std::to_string(status) + " " + Detail();
  });
  EXPECT_EQ(result.substr(0, 2), "3 ") << result;
  EXPECT_NE(result.find("Kein Zugriff auf " + sysfs.DevRoot() + "/ttyUSB1"), std::string::npos)
      << result;
  EXPECT_NE(result.find("udev-Regeln"), std::string::npos) << result;
  EXPECT_NE(result.find("sudo usermod -aG "), std::string::npos) << result;
  EXPECT_NE(result.find("neu anmelden"), std::string::npos) << result;
}

// A cable just plugged in: the kernel's node refuses the user until udev has
// given it its group and mode, a moment later. The open waits for that.
TEST_F(TtyDriverTest, ANodeThatUdevIsStillSettingUpIsWaitedFor) {
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0), 0);
  std::thread udev([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    chmod(pty.SlavePath().c_str(), 0666);
  });
  const std::string result = InChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return std::string("setuid");
    const FT_STATUS status = Open();
    return std::to_string(status) + " " + Detail();
  });
  udev.join();
  EXPECT_EQ(result.substr(0, 2), "0 ") << result;
}

TEST_F(TtyDriverTest, LineSettingsReachTheTerminal) {
  ASSERT_EQ(Open(), FT_OK);
  ASSERT_EQ(ft.FT_SetBaudRate(handle, 4800), FT_OK);
  ASSERT_EQ(ft.FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
  ASSERT_EQ(ft.FT_SetFlowControl(handle, FT_FLOW_NONE, 17, 19), FT_OK);
  const termios t = Settings();
  EXPECT_EQ(cfgetispeed(&t), speed_t{B4800});
  EXPECT_EQ(cfgetospeed(&t), speed_t{B4800});
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(t.c_cflag & (CSTOPB | PARENB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK), 0u);
  EXPECT_EQ(t.c_lflag & ICANON, 0u);
}

TEST_F(TtyDriverTest, RefusedSettingsLeaveTheLineAsItWas) {
  ASSERT_EQ(Open(), FT_OK);
  ASSERT_EQ(ft.FT_SetBaudRate(handle, 9600), FT_OK);
  ASSERT_EQ(ft.FT_SetFlowControl(handle, 0x0400, 0x11, 0x13), FT_OK);  // XON/XOFF
  EXPECT_EQ(ft.FT_SetBaudRate(handle, 12345), FT_INVALID_BAUD_RATE);
  EXPECT_EQ(ft.FT_SetDataCharacteristics(handle, 5, 0, 0), FT_INVALID_PARAMETER);
  EXPECT_EQ(ft.FT_SetFlowControl(handle, 0x0200, 17, 19), FT_INVALID_PARAMETER);  // DTR/DSR
  const termios t = Settings();
  EXPECT_EQ(cfgetispeed(&t), speed_t{B9600});
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
}

TEST_F(TtyDriverTest, PurgeEmptiesTheReceiveQueue) {
  ASSERT_EQ(Open(), FT_OK);
  pty.Send("stale bytes from before the start\r\n");
  ASSERT_EQ(QueueOnce(35), 35u);
  EXPECT_EQ(ft.FT_Purge(handle, FT_PURGE_RX), FT_OK);
  DWORD queued = 99;
  EXPECT_EQ(ft.FT_GetQueueStatus(handle, &queued), FT_OK);
  EXPECT_EQ(queued, 0u);
  EXPECT_EQ(ft.FT_Purge(handle, 0x10), FT_INVALID_PARAMETER);
  pty.Send("1,23\r");
  EXPECT_EQ(QueueOnce(5), 5u);  // what comes after the purge is kept
}

TEST_F(TtyDriverTest, ReadGivesWhatWasAskedAndQueuedAtOnce) {
  ASSERT_EQ(Open(), FT_OK);
  pty.Send("1,23\r\n");
  ASSERT_EQ(QueueOnce(6), 6u);
  char buffer[16] = {};
  DWORD got = 99;
  ASSERT_EQ(ft.FT_Read(handle, buffer, 4, &got), FT_OK);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buffer, got), "1,23");
  DWORD queued = 0;
  ASSERT_EQ(ft.FT_GetQueueStatus(handle, &queued), FT_OK);
  EXPECT_EQ(queued, 2u);
  // Asking for more than is queued gives what is there, without waiting.
  const auto start = Clock::now();
  ASSERT_EQ(ft.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
  EXPECT_EQ(std::string(buffer, got), "\r\n");
  ASSERT_EQ(ft.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(ft.FT_Read(handle, nullptr, 4, &got), FT_INVALID_PARAMETER);
  EXPECT_EQ(ft.FT_Read(handle, buffer, 4, nullptr), FT_INVALID_PARAMETER);
  EXPECT_EQ(ft.FT_GetQueueStatus(handle, nullptr), FT_INVALID_PARAMETER);
}

TEST_F(TtyDriverTest, BurstBeyondTheTerminalBufferArrivesWholeAndInOrder) {
  ASSERT_EQ(Open(), FT_OK);
  std::string sent(32768, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  std::string received;
  size_t offset = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (received.size() < sent.size() && Clock::now() < deadline) {
    if (offset < sent.size()) {
      const ssize_t n = write(pty.Master(), sent.data() + offset, sent.size() - offset);
      if (n > 0) offset += static_cast<size_t>(n);
    }
    ft.WaitForReceive(handle, 10);
    DWORD queued = 0;
    ASSERT_EQ(ft.FT_GetQueueStatus(handle, &queued), FT_OK);
    if (queued == 0) continue;
    std::string chunk(queued, '\0');
    DWORD got = 0;
    ASSERT_EQ(ft.FT_Read(handle, chunk.data(), queued, &got), FT_OK);
    EXPECT_EQ(got, queued);  // never less than the queue said was there
    received.append(chunk, 0, got);
  }
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST_F(TtyDriverTest, WaitReturnsWhenBytesArrive) {
  ASSERT_EQ(Open(), FT_OK);
  pty.Send("5");
  const auto start = Clock::now();
  ft.WaitForReceive(handle, 20000);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  DWORD queued = 0;
  EXPECT_EQ(ft.FT_GetQueueStatus(handle, &queued), FT_OK);
  EXPECT_EQ(queued, 1u);
}

TEST_F(TtyDriverTest, PulledCableIsAnIoErrorFromQueryReadAndWait) {
  ASSERT_EQ(Open(), FT_OK);
  pty.Send("1,2");
  ASSERT_EQ(QueueOnce(3), 3u);
  pty.Hangup();
  const auto start = Clock::now();
  ft.WaitForReceive(handle, 20000);  // a hang-up ends the wait
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  DWORD queued = 0;
  EXPECT_EQ(ft.FT_GetQueueStatus(handle, &queued), FT_IO_ERROR);
  EXPECT_NE(Detail().find(sysfs.DevRoot() + "/ttyUSB1"), std::string::npos) << Detail();
  EXPECT_NE(Detail().find("Kabel abgezogen?"), std::string::npos) << Detail();
  char buffer[8];
  DWORD got = 99;
  EXPECT_EQ(ft.FT_Read(handle, buffer, 3, &got), FT_IO_ERROR);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ft.FT_SetBaudRate(handle, 4800), FT_IO_ERROR);
}

TEST_F(TtyDriverTest, OtherEndGoingAwayDuringTheWaitEndsInThePulledCable) {
  ASSERT_EQ(Open(), FT_OK);
  // The reader's loop: query, and wait while the queue is empty. A hang-up
  // must end it with the cable's error, not wake it at once for ever.
  FT_STATUS end = FT_OK;
  int rounds = 0;
  std::string detail;  // kept per thread: the reader's own
  std::thread reader([&] {
    for (; rounds < 100; ++rounds) {
      DWORD queued = 0;
      if ((end = ft.FT_GetQueueStatus(handle, &queued)) != FT_OK) {
        detail = Detail();
        return;
      }
      if (queued == 0) ft.WaitForReceive(handle, rounds == 0 ? 30000 : 100);
    }
  });
  // Most often the reader is in its first wait by now; the outcome is the same if not.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pty.Hangup();
  reader.join();
  EXPECT_EQ(end, FT_IO_ERROR) << "after " << rounds << " rounds the reader still waited";
  EXPECT_LE(rounds, 2);
  EXPECT_NE(detail.find("Kabel abgezogen?"), std::string::npos) << detail;
}

TEST_F(TtyDriverTest, InvalidHandles) {
  ASSERT_EQ(Open(), FT_OK);
  int notAHandle = 0;
  FT_HANDLE closed = handle;
  CloseTty(closed);
  handle = nullptr;
  for (FT_HANDLE h : {FT_HANDLE{nullptr}, FT_HANDLE{&notAHandle}, closed}) {
    platform_linux_test::ExpectEveryCallRefuses(ft, h);
    const auto start = Clock::now();
    ft.WaitForReceive(h, 60000);  // nothing to wait on: back at once, not after the bound
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << h;
  }
}

TEST_F(TtyDriverTest, OpenRefusesWhatItCannotUse) {
  EXPECT_EQ(ft.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, nullptr),
            FT_INVALID_PARAMETER);
  EXPECT_EQ(ft.FT_OpenEx(nullptr, FT_OPEN_BY_DESCRIPTION, &handle), FT_INVALID_PARAMETER);
  EXPECT_EQ(ft.FT_OpenEx(const_cast<char*>("ZYM / USB"), 4, &handle), FT_INVALID_PARAMETER);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace platform::linux_backend
