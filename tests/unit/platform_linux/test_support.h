// Pseudo-terminals, temporary directories and a fake sysfs for the tests of
// the Linux driver backends.
#pragma once

#include <string>
#include <string_view>

#include "platform/driver.h"

namespace platform_linux_test {

// A pseudo-terminal: the test writes on the master what the "cable" sends.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slave_; }
  int Master() const { return master_; }
  // Writes all bytes (the master is non-blocking; fails the test if they do not fit).
  void Send(std::string_view bytes);
  // The cable pulled: closing the master hangs the slave up.
  void Hangup();

 private:
  int master_ = -1;
  std::string slave_;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Creates the file (and its directories) below the temporary directory.
  std::string WriteFile(const std::string& relative, std::string_view contents);
  std::string Symlink(const std::string& relative, const std::string& target);
  std::string MakeDir(const std::string& relative);

 private:
  std::string path_;
};

// A sysfs tree as the kernel lays it out for USB serial ports, under
// <dir>/sys, with the device nodes as symlinks under <dir>/dev.
class FakeSysfs {
 public:
  explicit FakeSysfs(TempDir& dir);
  std::string SysfsRoot() const { return dir_.Path() + "/sys"; }
  std::string DevRoot() const { return dir_.Path() + "/dev"; }

  // ttyUSB*: class/tty/NAME/device is the usb-serial port, below the
  // interface, below the USB device holding `product`.
  void AddTtyUsb(const std::string& name, const std::string& product, const std::string& serial,
                 const std::string& node);
  // ttyACM*: device is the interface itself.
  void AddTtyAcm(const std::string& name, const std::string& product, const std::string& node);

 private:
  std::string NewUsbDevice(const std::string& product, const std::string& serial);
  TempDir& dir_;
  int devices_ = 0;
};

// Every call but the open answers FT_INVALID_HANDLE for this handle.
void ExpectEveryCallRefuses(const platform::DriverFunctions& ft, platform::FT_HANDLE handle);

}  // namespace platform_linux_test
