/*
 * Wraps the driver table's FT_OpenEx in a search that lists the cables, keeps the free ones whose
 * description matches, and opens them one by one by serial number until one opens.
 * InstallCableSearch saves the driver's own open and detail functions in file-level state, then
 * puts SearchingOpenEx, IdentifyCable and LastFailureDetail into the table; all three read that
 * state. Each open clears the detail text, and a successful one records its handle, serial and
 * count, so IdentifyCable answers for that handle alone. When every matching cable is taken, the
 * open fails with a text that LastFailureDetail returns ahead of the driver's own.
 */
#include "platform/cable_search.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Installed once, at start-up; only the thread that opens uses it.
decltype(DriverFunctions::FT_OpenEx) driverOpenEx = nullptr;
decltype(DriverFunctions::LastFailureDetail) driverDetail = nullptr;
CreateDeviceInfoListFunction createList = nullptr;
GetDeviceInfoListFunction getList = nullptr;
std::string detail;
FT_HANDLE identifiedHandle = nullptr;
CableIdentity identity;

// Copies a fixed-size field up to its first NUL, or all size bytes when the driver filled it
// without one, so an unterminated field is never read past its array.
std::string Field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// The driver's list now; false when it cannot give one.
bool ListCables(std::vector<ListedCable>* cables) {
  // A count of 0 is an empty but valid list: true with nothing added, and no request for zero
  // nodes.
  DWORD count = 0;
  if (createList(&count) != FT_OK) return false;
  if (count == 0) return true;
  std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
  if (getList(nodes.data(), &count) != FT_OK) return false;
  // The second call may report another count than the first if cables came or went; the loop stops
  // at the smaller so it never reads past nodes.
  for (DWORD i = 0; i < count && i < nodes.size(); ++i) {
    const FT_DEVICE_LIST_INFO_NODE& node = nodes[i];
    cables->push_back({Field(node.SerialNumber, sizeof node.SerialNumber),
                       Field(node.Description, sizeof node.Description),
                       (node.Flags & FT_FLAGS_OPENED) != 0});
  }
  return true;
}

void Identify(FT_HANDLE handle, const std::string& serial, std::size_t alike) {
  identifiedHandle = handle;
  identity = CableIdentity{};
  // snprintf cuts a serial longer than 15 characters short and always terminates it.
  std::snprintf(identity.serial, sizeof identity.serial, "%s", serial.c_str());
  identity.alike = static_cast<DWORD>(alike);
}

FT_STATUS AllTaken(std::size_t alike) {
  char text[200];
  if (alike == 1)
    std::snprintf(text, sizeof text,
                  "1 ZYM-Kabel gefunden, es wird von einem anderen Programm benutzt: es beenden "
                  "und zym-usb neu starten");
  else
    std::snprintf(text, sizeof text,
                  "%zu ZYM-Kabel gefunden, alle werden von anderen Programmen benutzt: eines "
                  "beenden oder ein weiteres Kabel einstecken und zym-usb neu starten",
                  alike);
  detail = text;
  return FT_DEVICE_NOT_OPENED;
}

FT_STATUS FT_API SearchingOpenEx(void* pArg1, DWORD Flags, FT_HANDLE* pHandle) {
  detail.clear();
  std::vector<ListedCable> cables;
  // Without an argument, a handle pointer or a list the search cannot help, and the driver opens
  // as it would unwrapped; ListCables runs only when both pointers are set.
  if (pArg1 == nullptr || pHandle == nullptr || !ListCables(&cables))
    return driverOpenEx(pArg1, Flags, pHandle);
  const std::string wanted = static_cast<const char*>(pArg1);

  // Any kind of open other than by description goes straight to the driver; after a successful
  // one, only a serial open learns a description from the list, so other kinds are identified with
  // serial "" and alike 0.
  if (Flags != FT_OPEN_BY_DESCRIPTION) {
    const FT_STATUS status = driverOpenEx(pArg1, Flags, pHandle);
    if (status == FT_OK) {
      // Free until now, so the list showed its description.
      std::string description;
      for (const ListedCable& cable : cables)
        if (Flags == FT_OPEN_BY_SERIAL_NUMBER && cable.serial == wanted)
          description = cable.description;
      Identify(*pHandle, Flags == FT_OPEN_BY_SERIAL_NUMBER ? wanted : "",
               description.empty() ? 0 : ChooseCable(cables, description).alike);
    }
    return status;
  }

  // Example: free "ZYM / USB", taken with no description, free "ZYM / USB" gives free {0, 2} and
  // alike 3; index 0 is tried first, then index 2 if 0 was taken meanwhile.
  const CableChoice choice = ChooseCable(cables, wanted);
  FT_STATUS refused = FT_OK;
  for (const std::size_t index : choice.free) {
    const std::string& serial = cables[index].serial;
    // A cable without a serial number is opened as the driver would choose.
    const FT_STATUS status = serial.empty() ? driverOpenEx(pArg1, Flags, pHandle)
                                            : driverOpenEx(const_cast<char*>(serial.c_str()),
                                                           FT_OPEN_BY_SERIAL_NUMBER, pHandle);
    if (status == FT_OK) {
      Identify(*pHandle, serial, choice.alike);
      return FT_OK;
    }
    // Taken since the list was made: the next one.
    if (status != FT_DEVICE_NOT_OPENED) return status;
    // Kept so that a loop in which every candidate was refused returns FT_DEVICE_NOT_OPENED.
    refused = status;
  }
  // A free one that would not open: the driver's own refusal, as always.
  if (!choice.free.empty()) return refused;
  // No free cable, but some that match or hide their description are taken: fail with their count
  // instead of the driver's plain refusal.
  if (choice.alike > 0) return AllTaken(choice.alike);
  return driverOpenEx(pArg1, Flags, pHandle);  // none: the driver says so as it always did
}

// Only the handle of the last successful open is known; any other handle, or null, gets an empty
// identity (serial "", alike 0).
void IdentifyCable(FT_HANDLE ftHandle, CableIdentity* found) {
  *found = ftHandle != nullptr && ftHandle == identifiedHandle ? identity : CableIdentity{};
}

// The search's own text comes first; otherwise the driver's detail function, if the table had one
// at install.
const char* LastFailureDetail() {
  if (!detail.empty()) return detail.c_str();
  return driverDetail != nullptr ? driverDetail() : nullptr;
}

}  // namespace

CableChoice ChooseCable(const std::vector<ListedCable>& cables, std::string_view description) {
  CableChoice choice;
  for (std::size_t i = 0; i < cables.size(); ++i) {
    const ListedCable& cable = cables[i];
    // A free cable counts only with the exact description; a taken one also counts when its
    // description is blank, since the driver hides it, but only free ones become candidates.
    if (cable.taken ? !cable.description.empty() && cable.description != description
                    : cable.description != description)
      continue;
    ++choice.alike;
    if (!cable.taken) choice.free.push_back(i);
  }
  return choice;
}

void InstallCableSearch(DriverFunctions* functions, CreateDeviceInfoListFunction create,
                        GetDeviceInfoListFunction get) {
  // A missing function leaves the table and the saved state as they were, so opens stay unwrapped.
  if (create == nullptr || get == nullptr || functions->FT_OpenEx == nullptr) return;
  driverOpenEx = functions->FT_OpenEx;
  driverDetail = functions->LastFailureDetail;
  createList = create;
  getList = get;
  // Clears whatever an earlier install left behind, so the search starts with no detail and no
  // identified cable.
  detail.clear();
  identifiedHandle = nullptr;
  identity = CableIdentity{};
  functions->FT_OpenEx = SearchingOpenEx;
  functions->IdentifyCable = IdentifyCable;
  functions->LastFailureDetail = LastFailureDetail;
}

}  // namespace platform
