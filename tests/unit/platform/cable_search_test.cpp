// The search for the next free cable over a driver's device list: which cable
// it opens and how, what it says when every one is taken, and what the
// tooltip learns of the cable it took.
#include "platform/cable_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

// One entry of the fake driver's device list; OpenEx matches serial and description against the
// wanted string.
struct Device {
  const char* serial;
  const char* description;
  bool taken;                   // open in another process: the list shows neither
  bool takenMeanwhile = false;  // free in the list, taken by the time it is opened
};

// The fake driver functions are free functions handed over as plain pointers, so the state they
// read lives here and each parameterized run resets it at its start.
std::vector<Device> devices;
bool listFails = false;
std::vector<std::string> opens;  // "serial A1", "description ZYM / USB"
// Only its address is used, as the handle a successful OpenEx returns.
int handleValue = 0;

// The count is set before the status is chosen, so with listFails the caller gets FT_IO_ERROR
// together with a count.
FT_STATUS FT_API CreateList(DWORD* count) {
  *count = static_cast<DWORD>(devices.size());
  return listFails ? FT_IO_ERROR : FT_OK;
}

// Fills at most *count nodes; a taken device gets only the FT_FLAGS_OPENED flag, and the zeroing
// at the start of each node leaves its serial and description empty.
FT_STATUS FT_API GetList(FT_DEVICE_LIST_INFO_NODE* nodes, DWORD* count) {
  for (std::size_t i = 0; i < devices.size() && i < *count; ++i) {
    nodes[i] = FT_DEVICE_LIST_INFO_NODE{};
    nodes[i].Flags = devices[i].taken ? FT_FLAGS_OPENED : 0;
    if (devices[i].taken) continue;
    std::snprintf(nodes[i].SerialNumber, sizeof nodes[i].SerialNumber, "%s", devices[i].serial);
    std::snprintf(nodes[i].Description, sizeof nodes[i].Description, "%s", devices[i].description);
  }
  return FT_OK;
}

// Records each attempt as "serial X" or "description Y", then opens the first matching device that
// is neither taken nor taken meanwhile.
FT_STATUS FT_API OpenEx(void* pArg1, DWORD Flags, FT_HANDLE* pHandle) {
  const std::string wanted = static_cast<const char*>(pArg1);
  opens.push_back((Flags == FT_OPEN_BY_SERIAL_NUMBER ? "serial " : "description ") + wanted);
  for (const Device& device : devices) {
    if ((Flags == FT_OPEN_BY_SERIAL_NUMBER ? device.serial : device.description) != wanted)
      continue;
    if (device.taken || device.takenMeanwhile) continue;
    *pHandle = &handleValue;
    return FT_OK;
  }
  // When no device can be opened, a busy device whose serial matches gives FT_DEVICE_NOT_OPENED;
  // anything else, including a busy device asked for by description, gives FT_DEVICE_NOT_FOUND.
  for (const Device& device : devices)
    if (device.serial == wanted && (device.taken || device.takenMeanwhile))
      return FT_DEVICE_NOT_OPENED;
  return FT_DEVICE_NOT_FOUND;
}

// One search: the device list, the open asked for, the attempts expected in order, and the result.
// alike is the count IdentifyCable reports: 2 where the list holds two ZYM cables (even with one
// taken), 1 with one, and 0 after a failed open.
struct SearchCase {
  const char* name;
  std::vector<Device> devices;
  DWORD flags;
  const char* wanted;
  std::vector<std::string> opens;
  FT_STATUS status;
  const char* serial;  // of the cable taken
  DWORD alike;
  // The LastFailureDetail text expected; empty when none is given.
  const char* detail = "";
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

class CableSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(CableSearchTest, OpensTheRightCable) {
  const SearchCase& c = GetParam();
  devices = c.devices;
  // Only the case named ListFails makes the list fail; every other case resets the flag.
  listFails = std::string(c.name) == "ListFails";
  opens.clear();
  // The driver's own open is set before the install, so the search has it to call for each
  // attempt.
  DriverFunctions functions;
  functions.FT_OpenEx = OpenEx;
  InstallCableSearch(&functions, CreateList, GetList);

  FT_HANDLE handle = nullptr;
  // OpenEx takes a void* argument, hence the const_cast on the wanted string.
  EXPECT_EQ(functions.FT_OpenEx(const_cast<char*>(c.wanted), c.flags, &handle), c.status);
  EXPECT_EQ(opens, c.opens);
  const char* detail = functions.LastFailureDetail();
  // A null detail counts as empty.
  EXPECT_STREQ(detail != nullptr ? detail : "", c.detail);
  CableIdentity identity;
  // IdentifyCable runs even after a failed open, with the handle still null; those cases expect an
  // empty serial and alike 0.
  functions.IdentifyCable(handle, &identity);
  EXPECT_STREQ(identity.serial, c.serial);
  EXPECT_EQ(identity.alike, c.alike);
}

constexpr DWORD kByDescription = FT_OPEN_BY_DESCRIPTION;
constexpr DWORD kBySerial = FT_OPEN_BY_SERIAL_NUMBER;
constexpr const char* kZym = "ZYM / USB";
constexpr const char* kOther = "FT232R USB UART";

// TakenMeanwhileTheNext: A1 is listed free but refused, so B2 is tried by serial next.
// NoSerialNumber: with no serial to open by, the search opens by description. AllTaken: no open is
// tried, and the detail counts only the 2 taken ZYM cables, not C3. The lambda names each test
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CableSearchTest,
    ::testing::Values(
        SearchCase{
            "OneFree", {{"A1", kZym, false}}, kByDescription, kZym, {"serial A1"}, FT_OK, "A1", 1},
        SearchCase{"FirstTakenSecondFree",
                   {{"A1", kZym, true}, {"B2", kZym, false}},
                   kByDescription,
                   kZym,
                   {"serial B2"},
                   FT_OK,
                   "B2",
                   2},
        SearchCase{"WrongDescriptionSkipped",
                   {{"C3", kOther, false}, {"B2", kZym, false}},
                   kByDescription,
                   kZym,
                   {"serial B2"},
                   FT_OK,
                   "B2",
                   1},
        SearchCase{"TakenMeanwhileTheNext",
                   {{"A1", kZym, false, true}, {"B2", kZym, false}},
                   kByDescription,
                   kZym,
                   {"serial A1", "serial B2"},
                   FT_OK,
                   "B2",
                   2},
        SearchCase{"TheFreeOneRefused",
                   {{"A1", kZym, false, true}},
                   kByDescription,
                   kZym,
                   {"serial A1"},
                   FT_DEVICE_NOT_OPENED,
                   "",
                   0},
        SearchCase{"AllTaken",
                   {{"A1", kZym, true}, {"B2", kZym, true}, {"C3", kOther, false}},
                   kByDescription,
                   kZym,
                   {},
                   FT_DEVICE_NOT_OPENED,
                   "",
                   0,
                   "2 ZYM-Kabel gefunden, alle werden von anderen Programmen benutzt: eines "
                   "beenden oder ein weiteres Kabel einstecken und zym-usb neu starten"},
        SearchCase{"TheOneTaken",
                   {{"A1", kZym, true}},
                   kByDescription,
                   kZym,
                   {},
                   FT_DEVICE_NOT_OPENED,
                   "",
                   0,
                   "1 ZYM-Kabel gefunden, es wird von einem anderen Programm benutzt: es "
                   "beenden und zym-usb neu starten"},
        SearchCase{"NoneWithTheDescription",
                   {{"C3", kOther, false}},
                   kByDescription,
                   kZym,
                   {"description ZYM / USB"},
                   FT_DEVICE_NOT_FOUND,
                   "",
                   0},
        SearchCase{"NoSerialNumber",
                   {{"", kZym, false}},
                   kByDescription,
                   kZym,
                   {"description ZYM / USB"},
                   FT_OK,
                   "",
                   1},
        SearchCase{"BySerialTheSecond",
                   {{"A1", kZym, false}, {"B2", kZym, false}},
                   kBySerial,
                   "B2",
                   {"serial B2"},
                   FT_OK,
                   "B2",
                   2},
        SearchCase{"BySerialAbsent",
                   {{"A1", kZym, false}},
                   kBySerial,
                   "B2",
                   {"serial B2"},
                   FT_DEVICE_NOT_FOUND,
                   "",
                   0},
        SearchCase{"ListFails",
                   {{"A1", kZym, true}, {"B2", kZym, false}},
                   kByDescription,
                   kZym,
                   {"description ZYM / USB"},
                   FT_OK,
                   "",
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a list function the install changes nothing: FT_OpenEx stays the given open, and no
// IdentifyCable is set.
TEST(CableSearch, WithoutTheListTheDriversOwnOpenStays) {
  DriverFunctions functions;
  functions.FT_OpenEx = OpenEx;
  InstallCableSearch(&functions, nullptr, GetList);
  EXPECT_EQ(functions.FT_OpenEx, &OpenEx);
  EXPECT_EQ(functions.IdentifyCable, nullptr);
}

}  // namespace
}  // namespace platform
