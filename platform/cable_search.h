// The next free cable among those FTDI's driver lists: a second instance takes
// the second "ZYM / USB" cable instead of failing on the first. Both backends
// of FTDI's driver (ftd2xx.dll, libftd2xx.so) wrap their FT_OpenEx with it
// where the driver can list its devices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.h"

namespace platform {

// One entry of the driver's device list, under its published layout.
constexpr ULONG FT_FLAGS_OPENED = 1;
struct FT_DEVICE_LIST_INFO_NODE {
  ULONG Flags;
  ULONG Type;
  ULONG ID;
  DWORD LocId;
  char SerialNumber[16];
  char Description[64];
  FT_HANDLE ftHandle;
};

using CreateDeviceInfoListFunction = FT_STATUS(FT_API*)(DWORD* lpdwNumDevs);
using GetDeviceInfoListFunction = FT_STATUS(FT_API*)(FT_DEVICE_LIST_INFO_NODE* pDest,
                                                     DWORD* lpdwNumDevs);

// A cable as the list shows it. The driver shows neither the serial number
// nor the description of a device that another process has open.
struct ListedCable {
  std::string serial;
  std::string description;
  bool taken = false;
};

struct CableChoice {
  // Indices into the list of the free cables with the description, in order.
  std::vector<std::size_t> free;
  // Cables with the description, and taken ones that show none (they may be
  // ones with it).
  std::size_t alike = 0;
};

CableChoice ChooseCable(const std::vector<ListedCable>& cables, std::string_view description);

// Wraps functions->FT_OpenEx: by description it opens the first free cable
// with it by its serial number, and the next if that one was taken meanwhile;
// by serial number it opens as before. Every open counts the cables alike for
// IdentifyCable. Every cable with the description taken: FT_DEVICE_NOT_OPENED,
// with a LastFailureDetail that says how many were found. Leaves the table as
// it is when either list function is missing.
void InstallCableSearch(DriverFunctions* functions, CreateDeviceInfoListFunction create,
                        GetDeviceInfoListFunction get);

}  // namespace platform
