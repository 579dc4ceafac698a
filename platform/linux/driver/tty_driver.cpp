#include "platform/linux/driver/tty_driver.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/driver/failure_detail.h"
#include "platform/linux/driver/port_holder.h"
#include "platform/linux/driver/tty_search.h"
#include "platform/linux/driver/tty_settings.h"

namespace platform::linux_backend {
namespace {

struct Port {
  int fd = -1;
  std::string path;
  bool hungUp = false;    // the last wait saw a hang-up or an error on the line
  std::string serial;     // of its USB device, for the tooltip
  std::size_t alike = 0;  // the ports with the same product string
};

// ModemManager opens every new serial port for a few seconds to probe it; a
// holder that lets go within this time does not fail the start.
constexpr std::chrono::seconds kHolderWait{5};
constexpr std::chrono::milliseconds kHolderLook{100};

// Handles point into this table, so a stray pointer is recognised as invalid.
Port ports[8];
std::string devicePath;
bool useDevicePath = false;
TtyRoots roots;

Port* PortOf(FT_HANDLE handle) {
  for (Port& port : ports)
    if (handle == &port && port.fd >= 0) return &port;
  return nullptr;
}

// An errno from a call on an open port, as the driver's status.
FT_STATUS StatusOf(int error, const Port& port, const char* what) {
  switch (error) {
    case EBADF:
      return FT_INVALID_HANDLE;
    case EINVAL:
      SetFailureDetail("%s: Fehler %s: %s", port.path.c_str(), what, std::strerror(error));
      return FT_INVALID_PARAMETER;
    case ENOMEM:
      return FT_INSUFFICIENT_RESOURCES;
    default:  // EIO, ENODEV, ENXIO after a hang-up: the cable is gone
      SetFailureDetail(
          "%s: Fehler %s: %s - Kabel abgezogen? Wieder einstecken und zym-usb neu "
          "starten",
          port.path.c_str(), what, std::strerror(error));
      return FT_IO_ERROR;
  }
}

FT_STATUS CableGone(const Port& port, const char* what) {
  SetFailureDetail(
      "%s: Verbindung %s abgebrochen - Kabel abgezogen? Wieder einstecken und "
      "zym-usb neu starten",
      port.path.c_str(), what);
  return FT_IO_ERROR;
}

std::string GroupOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && info.st_gid != 0)
    if (const group* g = getgrgid(info.st_gid)) return g->gr_name;
  return "dialout";
}

FT_STATUS InUse(const std::string& path, const std::string& holders) {
  if (holders.empty())
    SetFailureDetail(
        "%s wird von einem anderen Programm benutzt: es beenden und zym-usb neu "
        "starten",
        path.c_str());
  else
    SetFailureDetail(
        "%s wird von einem anderen Programm benutzt (%s): es beenden und zym-usb "
        "neu starten",
        path.c_str(), holders.c_str());
  return FT_DEVICE_NOT_OPENED;
}

FT_STATUS OpenFailed(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:  // the device vanished between the search and the open
      SetFailureDetail("%s: %s - Kabel einstecken oder den Anschluss mit --device PFAD angeben",
                       path.c_str(), std::strerror(error));
      return FT_DEVICE_NOT_FOUND;
    case EACCES:
    case EPERM: {
      const std::string group = GroupOf(path);
      SetFailureDetail(
          "Kein Zugriff auf %s: die udev-Regeln von zym-usb installieren (sein Paket tut es) und "
          "das Kabel neu einstecken, oder den Benutzer in die Gruppe %s aufnehmen (sudo usermod "
          "-aG %s $USER) und neu anmelden",
          path.c_str(), group.c_str(), group.c_str());
      return FT_DEVICE_NOT_OPENED;
    }
    default:
      SetFailureDetail(
          "%s lässt sich nicht öffnen: %s - mit --device den Anschluss des Kabels "
          "angeben, etwa /dev/ttyUSB0",
          path.c_str(), std::strerror(error));
      return FT_DEVICE_NOT_OPENED;
  }
}

// udev gives a new device node its group and mode a moment after the kernel
// made it: a refusal in that moment (a cable just plugged in) is not yet the
// user's to mend. The node's ctime is when that last changed.
constexpr std::chrono::seconds kSettling{2};

bool JustChanged(const std::string& path) {
  struct stat info;
  timespec now;
  if (stat(path.c_str(), &info) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return now.tv_sec - info.st_ctim.tv_sec < kSettling.count();
}

bool MakeRawPort(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  MakeRaw(t);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// ftdi_sio turns the low-latency flag into a latency timer of 1 ms, instead
// of holding a short reading for 16 ms; any user who may open the port may set
// it. A port that has no such flag (a pty, another driver) is read as before.
void AskForLowLatency(int fd) {
  serial_struct serial;
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &serial);
}

// One attempt. *busy: another program (or this one) holds the port; the
// caller may try again. *settling: udev may still be setting the node up.
FT_STATUS TryOpen(const std::string& path, Port* slot, std::string* holders, bool* busy,
                  bool* settling) {
  *busy = false;
  *settling = false;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EBUSY) {  // exclusive to another program
      *busy = true;
      *holders = PortHolders(path);
      return FT_DEVICE_NOT_OPENED;
    }
    *settling = (error == EACCES || error == EPERM) && JustChanged(path);
    return OpenFailed(error, path);
  }
  if (!isatty(fd)) {
    close(fd);
    SetFailureDetail(
        "%s ist kein serieller Anschluss: mit --device den Anschluss des Kabels "
        "angeben, etwa /dev/ttyUSB0",
        path.c_str());
    return FT_DEVICE_NOT_OPENED;
  }
  // TIOCEXCL keeps other programs out, but not root; the lock also keeps a
  // second zym-usb out, whoever runs it, so no reading is split between two.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      *busy = true;
      *holders = PortHolders(path);
      return FT_DEVICE_NOT_OPENED;
    }
    return OpenFailed(error, path);
  }
  // TIOCEXCL keeps out who comes later; a program that had the port open
  // before would still take its share of every reading.
  if (std::string seen = PortHolders(path); !seen.empty()) {
    close(fd);
    *busy = true;
    *holders = std::move(seen);
    return FT_DEVICE_NOT_OPENED;
  }
  if (ioctl(fd, TIOCEXCL) != 0 || !MakeRawPort(fd)) {
    const int error = errno;
    ioctl(fd, TIOCNXCL);  // the flag would outlive this descriptor
    close(fd);
    return OpenFailed(error, path);
  }
  AskForLowLatency(fd);
  slot->fd = fd;
  slot->path = path;
  slot->hungUp = false;
  return FT_OK;
}

FT_STATUS AllInUse(const std::vector<std::string>& paths, const std::string& holders) {
  std::string list;
  for (const std::string& path : paths) list += (list.empty() ? "" : ", ") + path;
  if (holders.empty())
    SetFailureDetail(
        "%zu ZYM-Kabel gefunden (%s), alle werden von anderen Programmen benutzt: eines "
        "beenden oder ein weiteres Kabel einstecken und zym-usb neu starten",
        paths.size(), list.c_str());
  else
    SetFailureDetail(
        "%zu ZYM-Kabel gefunden (%s), alle werden von anderen Programmen benutzt (%s): eines "
        "beenden oder ein weiteres Kabel einstecken und zym-usb neu starten",
        paths.size(), list.c_str(), holders.c_str());
  return FT_DEVICE_NOT_OPENED;
}

// Opens the first of the ports that no other program holds: a second
// instance takes the second cable. A holder is refused only once it has kept
// its port for the whole wait; a node that udev is still setting up is waited
// for as long.
FT_STATUS OpenFirstFree(const std::vector<std::string>& paths, FT_HANDLE* handle,
                        std::string* opened) {
  Port* slot = nullptr;
  for (Port& port : ports)
    if (port.fd < 0) {
      slot = &port;
      break;
    }
  if (slot == nullptr) return FT_INSUFFICIENT_RESOURCES;

  const auto deadline = std::chrono::steady_clock::now() + kHolderWait;
  for (;;) {
    std::string holders;
    std::size_t busyPorts = 0;
    bool anySettling = false;
    // The first refusal that is not a holder's, with its detail: told when no
    // port opens and none is held.
    FT_STATUS failure = FT_OK;
    std::string failureDetail;
    for (const std::string& path : paths) {
      std::string portHolders;
      bool busy = false;
      bool settling = false;
      const FT_STATUS status = TryOpen(path, slot, &portHolders, &busy, &settling);
      if (status == FT_OK) {
        *handle = slot;
        *opened = path;
        return FT_OK;
      }
      if (busy) {
        ++busyPorts;
        if (!portHolders.empty()) holders += (holders.empty() ? "" : "; ") + portHolders;
        continue;
      }
      anySettling = anySettling || settling;
      if (failure == FT_OK) {
        failure = status;
        failureDetail = FailureDetail();
      }
    }
    if (busyPorts == 0 && !anySettling) {
      RestoreFailureDetail(failureDetail);
      return failure;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (busyPorts < paths.size() && failure != FT_OK) {
        RestoreFailureDetail(failureDetail);
        return failure;
      }
      return paths.size() == 1 ? InUse(paths.front(), holders) : AllInUse(paths, holders);
    }
    std::this_thread::sleep_for(kHolderLook);
  }
}

// What the tooltip learns of the port just opened.
void Identify(Port* port, const std::string& description) {
  port->serial = UsbAttributeOfTty(roots, port->path, UsbAttribute::Serial);
  const std::string product = !description.empty()
                                  ? description
                                  : UsbAttributeOfTty(roots, port->path, UsbAttribute::Product);
  port->alike = product.empty() ? 0 : FindUsbTtys(roots, UsbAttribute::Product, product).size();
}

FT_STATUS FT_API OpenEx(void* pArg1, DWORD Flags, FT_HANDLE* pHandle) {
  ClearFailureDetail();
  if (pHandle == nullptr) return FT_INVALID_PARAMETER;
  const char* description =
      Flags == FT_OPEN_BY_DESCRIPTION && pArg1 != nullptr ? static_cast<const char*>(pArg1) : "";
  std::string opened;
  if (useDevicePath) {
    const FT_STATUS status = OpenFirstFree({devicePath}, pHandle, &opened);
    if (status == FT_OK) Identify(PortOf(*pHandle), description);
    return status;
  }

  UsbAttribute attribute;
  const char* what;
  if (Flags == FT_OPEN_BY_DESCRIPTION) {
    attribute = UsbAttribute::Product;
    what = "der Produktbezeichnung";
  } else if (Flags == FT_OPEN_BY_SERIAL_NUMBER) {
    attribute = UsbAttribute::Serial;
    what = "der Seriennummer";
  } else {
    return FT_INVALID_PARAMETER;
  }
  if (pArg1 == nullptr) return FT_INVALID_PARAMETER;
  const char* wanted = static_cast<const char*>(pArg1);
  const std::vector<std::string> paths = FindUsbTtys(roots, attribute, wanted);
  if (paths.empty()) {
    SetFailureDetail(
        "kein USB-Anschluss mit %s \"%s\" in %s/class/tty (ttyUSB*, ttyACM*): Kabel "
        "einstecken oder den Anschluss mit --device PFAD angeben",
        what, wanted, roots.sysfs.c_str());
    return FT_DEVICE_NOT_FOUND;
  }
  const FT_STATUS status = OpenFirstFree(paths, pHandle, &opened);
  if (status == FT_OK) Identify(PortOf(*pHandle), description);
  return status;
}

void IdentifyCable(FT_HANDLE ftHandle, CableIdentity* identity) {
  *identity = CableIdentity{};
  if (const Port* port = PortOf(ftHandle)) {
    std::snprintf(identity->serial, sizeof identity->serial, "%s", port->serial.c_str());
    identity->alike = static_cast<DWORD>(port->alike);
  }
}

// Reads the port's termios, lets `change` edit it, and writes it back.
template <typename Change>
FT_STATUS ChangeTermios(FT_HANDLE handle, const char* what, Change change) {
  ClearFailureDetail();
  Port* port = PortOf(handle);
  if (port == nullptr) return FT_INVALID_HANDLE;
  termios t;
  if (tcgetattr(port->fd, &t) != 0) return StatusOf(errno, *port, what);
  if (const FT_STATUS status = change(t); status != FT_OK) return status;
  if (tcsetattr(port->fd, TCSANOW, &t) != 0) return StatusOf(errno, *port, what);
  return FT_OK;
}

FT_STATUS FT_API SetBaudRate(FT_HANDLE ftHandle, ULONG BaudRate) {
  return ChangeTermios(ftHandle, "beim Setzen der Baudrate",
                       [&](termios& t) { return SetSpeed(t, BaudRate); });
}

FT_STATUS FT_API SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR WordLength, UCHAR StopBits,
                                        UCHAR Parity) {
  return ChangeTermios(ftHandle, "beim Setzen des Datenformats",
                       [&](termios& t) { return SetDataFormat(t, WordLength, StopBits, Parity); });
}

FT_STATUS FT_API SetFlowControl(FT_HANDLE ftHandle, USHORT FlowControl, UCHAR XonChar,
                                UCHAR XoffChar) {
  return ChangeTermios(ftHandle, "beim Setzen der Flusssteuerung",
                       [&](termios& t) { return SetFlow(t, FlowControl, XonChar, XoffChar); });
}

FT_STATUS FT_API Purge(FT_HANDLE ftHandle, ULONG Mask) {
  ClearFailureDetail();
  Port* port = PortOf(ftHandle);
  if (port == nullptr) return FT_INVALID_HANDLE;
  if ((Mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0) return FT_INVALID_PARAMETER;
  const bool rx = (Mask & FT_PURGE_RX) != 0;
  const bool tx = (Mask & FT_PURGE_TX) != 0;
  if (!rx && !tx) return FT_OK;
  const int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
  if (tcflush(port->fd, queue) != 0)
    return StatusOf(errno, *port, "beim Leeren des Empfangspuffers");
  return FT_OK;
}

FT_STATUS FT_API GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes) {
  ClearFailureDetail();
  Port* port = PortOf(ftHandle);
  if (port == nullptr) return FT_INVALID_HANDLE;
  if (dwRxBytes == nullptr) return FT_INVALID_PARAMETER;
  int queued = 0;
  if (ioctl(port->fd, FIONREAD, &queued) != 0) {
    if (port->hungUp) return CableGone(*port, "beim Abfragen des Empfangspuffers");
    return StatusOf(errno, *port, "beim Abfragen des Empfangspuffers");
  }
  // What came before a hang-up is still read; after it, the line is gone.
  if (queued == 0 && port->hungUp) return CableGone(*port, "beim Abfragen des Empfangspuffers");
  *dwRxBytes = static_cast<DWORD>(queued);
  return FT_OK;
}

FT_STATUS FT_API Read(FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead,
                      DWORD* lpBytesReturned) {
  ClearFailureDetail();
  Port* port = PortOf(ftHandle);
  if (port == nullptr) return FT_INVALID_HANDLE;
  if (lpBytesReturned == nullptr || (lpBuffer == nullptr && dwBytesToRead > 0))
    return FT_INVALID_PARAMETER;
  auto* bytes = static_cast<unsigned char*>(lpBuffer);
  DWORD got = 0;
  // The queue can hand its bytes over in several pieces; never wait for more
  // than is already there.
  while (got < dwBytesToRead) {
    const ssize_t n = read(port->fd, bytes + got, dwBytesToRead - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      continue;
    }
    if (n == 0) {
      *lpBytesReturned = got;
      return CableGone(*port, "beim Lesen");
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) break;
    *lpBytesReturned = got;
    return StatusOf(errno, *port, "beim Lesen");
  }
  *lpBytesReturned = got;
  return FT_OK;
}

// A hang-up or an error on the line wakes the poll at once, and would again
// at every call: it is kept, so that the next query reports the cable gone
// instead of the reader waking for ever.
void WaitForReceive(FT_HANDLE ftHandle, DWORD boundMs) {
  Port* port = PortOf(ftHandle);
  if (port == nullptr) return;
  pollfd p{port->fd, POLLIN, 0};
  if (poll(&p, 1, boundMs > 0x7fffffffu ? -1 : static_cast<int>(boundMs)) > 0 &&
      (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
    port->hungUp = true;
}

const char* LastFailureDetail() {
  return FailureDetail();
}

FT_STATUS FT_API Close(FT_HANDLE ftHandle) {
  if (PortOf(ftHandle) == nullptr) return FT_INVALID_HANDLE;
  CloseTty(ftHandle);
  return FT_OK;
}

}  // namespace

DriverFunctions TtyDriver() {
  DriverFunctions f;
  f.FT_OpenEx = OpenEx;
  f.FT_SetBaudRate = SetBaudRate;
  f.FT_SetDataCharacteristics = SetDataCharacteristics;
  f.FT_SetFlowControl = SetFlowControl;
  f.FT_Purge = Purge;
  f.FT_GetQueueStatus = GetQueueStatus;
  f.FT_Read = Read;
  f.FT_Close = Close;
  f.IdentifyCable = IdentifyCable;
  f.WaitForReceive = WaitForReceive;
  f.LastFailureDetail = LastFailureDetail;
  return f;
}

void SetTtyDevicePath(const char* path) {
  useDevicePath = path != nullptr;
  devicePath = path != nullptr ? path : "";
}

void SetTtyRoots(const TtyRoots& newRoots) {
  roots = newRoots;
}

void CloseTty(FT_HANDLE handle) {
  if (Port* port = PortOf(handle)) {
    ioctl(port->fd, TIOCNXCL);
    close(port->fd);
    port->fd = -1;
  }
}

}  // namespace platform::linux_backend
