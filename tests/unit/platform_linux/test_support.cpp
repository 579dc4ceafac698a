/*
 * Builds the fixtures the Linux driver tests run against: a pseudo-terminal whose master plays the
 * cable, a temporary directory deleted with everything under it, and a fake sysfs tree laid out
 * inside that directory. FakeSysfs writes only through the TempDir it borrows, so that directory
 * must outlive it. Each added port gets a fresh USB device under the same root hub, numbered from
 * one. Setup failures are reported with EXPECT, so the test goes on with whatever could be made.
 */
#include "test_support.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform_linux_test {

PtyPair::PtyPair() {
  // O_NOCTTY keeps the master from becoming the test's controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master_, 0);
  EXPECT_EQ(grantpt(master_), 0);
  // The slave cannot be opened until grantpt and unlockpt have run on the master.
  EXPECT_EQ(unlockpt(master_), 0);
  slave_ = ptsname(master_);
  // Non-blocking, so a full terminal buffer makes write fail at once instead of hanging Send.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  // After Hangup the descriptor is -1, so it is not closed a second time.
  if (master_ >= 0) close(master_);
}

void PtyPair::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Short writes are looped over; a write that returns 0 or -1 (EAGAIN when full) fails the test
    // and leaves Send.
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    ASSERT_GT(n, 0) << "the terminal's buffer is full";
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyPair::Hangup() {
  close(master_);
  // Any later Send then writes to -1 and fails, and the destructor skips the close.
  master_ = -1;
}

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/zym-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  EXPECT_NE(made, nullptr);
  path_ = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  // FTW_DEPTH visits entries before their directory, so remove empties each directory before
  // deleting it. FTW_PHYS deletes the links made by Symlink rather than their targets. 16 caps the
  // descriptors nftw keeps open.
  nftw(
      path_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); },
      16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::MakeDir(const std::string& relative) {
  std::string path = path_;
  size_t start = 0;
  // Creates each component in turn and ignores mkdir errors such as an existing directory. For
  // "a/b": start 0, end 1 gives "/a"; start 2, end 3 gives "/b"; start becomes 4, past the size 3,
  // and the loop stops.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    path += "/" + relative.substr(start, end - start);
    // Mode 0755 lets a test child that has given up root still walk into it.
    mkdir(path.c_str(), 0755);
    start = end + 1;
  }
  return path;
}

std::string TempDir::WriteFile(const std::string& relative, std::string_view contents) {
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos) MakeDir(relative.substr(0, slash));
  const std::string path = path_ + "/" + relative;
  // "wb" truncates a file that already exists.
  FILE* file = fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) {
    fwrite(contents.data(), 1, contents.size(), file);
    fclose(file);
  }
  return path;
}

std::string TempDir::Symlink(const std::string& relative, const std::string& target) {
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos) MakeDir(relative.substr(0, slash));
  const std::string path = path_ + "/" + relative;
  // A relative target resolves from the link's own directory, not from the temporary root.
  EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0) << path << ": " << strerror(errno);
  return path;
}

FakeSysfs::FakeSysfs(TempDir& dir) : dir_(dir) {
  dir_.MakeDir("dev");
  dir_.MakeDir("sys/class/tty");
  // The root hub's product must never count for the ports below it.
  dir_.WriteFile("sys/devices/pci0000:00/usb1/idVendor", "1d6b\n");
  dir_.WriteFile("sys/devices/pci0000:00/usb1/product", "ZYM / USB\n");
  // A legacy port without a USB device: skipped.
  dir_.MakeDir("sys/devices/platform/serial8250/tty/ttyS0");
  // This resolves to sys/devices/platform/serial8250, which carries no USB attributes.
  dir_.Symlink("sys/devices/platform/serial8250/tty/ttyS0/device", "../../../serial8250");
  dir_.Symlink("sys/class/tty/ttyS0", "../../devices/platform/serial8250/tty/ttyS0");
}

std::string FakeSysfs::NewUsbDevice(const std::string& product, const std::string& serial) {
  // The pre-increment makes the first device "1-1".
  const std::string device = "1-" + std::to_string(++devices_);
  const std::string base = "sys/devices/pci0000:00/usb1/" + device;
  dir_.WriteFile(base + "/idVendor", "0403\n");
  dir_.WriteFile(base + "/" + device + ":1.0/bInterfaceNumber", "00\n");
  // An empty product or serial writes no file, leaving the search nothing to match on this device.
  if (!product.empty()) dir_.WriteFile(base + "/product", product + "\n");
  if (!serial.empty()) dir_.WriteFile(base + "/serial", serial + "\n");
  return device;
}

void FakeSysfs::AddTtyUsb(const std::string& name, const std::string& product,
                          const std::string& serial, const std::string& node) {
  const std::string device = NewUsbDevice(product, serial);
  const std::string ttyDir =
      "devices/pci0000:00/usb1/" + device + "/" + device + ":1.0/" + name + "/tty/" + name;
  dir_.MakeDir("sys/" + ttyDir);
  // From the tty/NAME directory, three levels up is the interface, so "device" names the port
  // directory NAME below it.
  dir_.Symlink("sys/" + ttyDir + "/device", "../../../" + name);
  dir_.Symlink("sys/class/tty/" + name, "../../" + ttyDir);
  // An empty node creates no /dev entry for the port.
  if (!node.empty()) dir_.Symlink("dev/" + name, node);
}

void FakeSysfs::AddTtyAcm(const std::string& name, const std::string& product,
                          const std::string& node) {
  const std::string device = NewUsbDevice(product, "");
  const std::string ttyDir =
      "devices/pci0000:00/usb1/" + device + "/" + device + ":1.0/tty/" + name;
  dir_.MakeDir("sys/" + ttyDir);
  // Three levels up from tty/NAME is the USB device, so "device" names the interface one level
  // nearer than for ttyUSB.
  dir_.Symlink("sys/" + ttyDir + "/device", "../../../" + device + ":1.0");
  dir_.Symlink("sys/class/tty/" + name, "../../" + ttyDir);
  if (!node.empty()) dir_.Symlink("dev/" + name, node);
}

void ExpectEveryCallRefuses(const platform::DriverFunctions& ft, platform::FT_HANDLE handle) {
  using platform::FT_INVALID_HANDLE;
  platform::DWORD n = 0;
  char buffer[4];
  // Every other argument is valid, so the handle alone can cause each refusal.
  EXPECT_EQ(ft.FT_SetBaudRate(handle, 4800), FT_INVALID_HANDLE);
  EXPECT_EQ(ft.FT_SetDataCharacteristics(handle, 8, 0, 0), FT_INVALID_HANDLE);
  EXPECT_EQ(ft.FT_SetFlowControl(handle, 0, 17, 19), FT_INVALID_HANDLE);
  EXPECT_EQ(ft.FT_Purge(handle, platform::FT_PURGE_RX), FT_INVALID_HANDLE);
  EXPECT_EQ(ft.FT_GetQueueStatus(handle, &n), FT_INVALID_HANDLE);
  EXPECT_EQ(ft.FT_Read(handle, buffer, 4, &n), FT_INVALID_HANDLE);
}

}  // namespace platform_linux_test
