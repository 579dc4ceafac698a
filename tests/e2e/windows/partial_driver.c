/* An ftd2xx.dll that lacks FT_Read: the program must name the missing function.
   Its other calls succeed and do nothing. */
#include <stdint.h>

#define EXPORT __declspec(dllexport)

EXPORT uint32_t FT_OpenEx(void* arg, uint32_t flags, void** handle) {
  (void)arg;
  (void)flags;
  *handle = (void*)1;
  return 0;
}
EXPORT uint32_t FT_SetBaudRate(void* h, uint32_t baud) {
  (void)h;
  (void)baud;
  return 0;
}
EXPORT uint32_t FT_SetDataCharacteristics(void* h, uint8_t bits, uint8_t stop, uint8_t parity) {
  (void)h;
  (void)bits;
  (void)stop;
  (void)parity;
  return 0;
}
EXPORT uint32_t FT_SetFlowControl(void* h, uint16_t flow, uint8_t xon, uint8_t xoff) {
  (void)h;
  (void)flow;
  (void)xon;
  (void)xoff;
  return 0;
}
EXPORT uint32_t FT_Purge(void* h, uint32_t mask) {
  (void)h;
  (void)mask;
  return 0;
}
EXPORT uint32_t FT_GetQueueStatus(void* h, uint32_t* count) {
  (void)h;
  *count = 0;
  return 0;
}
