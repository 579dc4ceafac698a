// Six of the seven D2XX calls: FT_Read is missing.
#include "platform/driver.h"

using namespace platform;

extern "C" {
// Exports six of the seven D2XX calls, with FT_Read left out, so loading fails by name. FT_OpenEx
// finds no device, and the others return FT_OK and do nothing.
FT_STATUS FT_OpenEx(void*, DWORD, FT_HANDLE*) {
  return FT_DEVICE_NOT_FOUND;
}
FT_STATUS FT_SetBaudRate(FT_HANDLE, ULONG) {
  return FT_OK;
}
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, UCHAR, UCHAR, UCHAR) {
  return FT_OK;
}
FT_STATUS FT_SetFlowControl(FT_HANDLE, USHORT, UCHAR, UCHAR) {
  return FT_OK;
}
FT_STATUS FT_Purge(FT_HANDLE, ULONG) {
  return FT_OK;
}
FT_STATUS FT_GetQueueStatus(FT_HANDLE, DWORD*) {
  return FT_OK;
}
}
