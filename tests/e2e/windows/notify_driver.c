/* An ftd2xx.dll that also has FT_SetEventNotification, as FTDI's own has: it
   serves the bytes of the file named in ZYM_NOTIFY_INPUT as the file grows,
   and sets the event it was given whenever new bytes have come. Appends to
   the file named in ZYM_NOTIFY_LOG one line when the event is armed:
   "FT_SetEventNotification MASK event" (or "no-event" for a bad handle).
   With ZYM_NOTIFY_REFUSE_FIRST set it refuses the first one ("refused"),
   as a dying handle does. While the file named in ZYM_NOTIFY_UNPLUGGED
   exists the cable is pulled: a queue query fails with FT_IO_ERROR and
   FT_OpenEx finds no device; FT_Close lets the handle go.
   Built with ZYM_WITHOUT_FT_READ it lacks FT_Read, and the program must name
   the missing function. */
#define WIN32_LEAN_AND_MEAN
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#define EXPORT __declspec(dllexport)

static FILE* input;
static volatile LONG arrived; /* bytes of the file seen so far */
static LONG taken;            /* bytes handed out by FT_Read */
static HANDLE notify;
static int armed; /* calls of FT_SetEventNotification so far */

static int Unplugged(void) {
  const char* path = getenv("ZYM_NOTIFY_UNPLUGGED");
  return path != NULL && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

static DWORD WINAPI Watch(void* unused) {
  (void)unused;
  while (notify != NULL) {
    Sleep(5);
    if (input == NULL) continue;
    fseek(input, 0, SEEK_END);
    const LONG size = (LONG)ftell(input);
    if (size > arrived) {
      InterlockedExchange(&arrived, size);
      SetEvent(notify);
    }
  }
  return 0;
}

EXPORT uint32_t FT_OpenEx(void* arg, uint32_t flags, void** handle) {
  (void)arg;
  (void)flags;
  if (Unplugged()) return 2; /* FT_DEVICE_NOT_FOUND */
  const char* path = getenv("ZYM_NOTIFY_INPUT");
  if (path != NULL && input == NULL) input = fopen(path, "rb");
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
EXPORT uint32_t FT_Close(void* h) {
  (void)h;
  return 0;
}
EXPORT uint32_t FT_GetQueueStatus(void* h, uint32_t* count) {
  (void)h;
  if (Unplugged()) return 4; /* FT_IO_ERROR */
  if (notify == NULL && input != NULL) {
    /* No event armed, nobody watching: the file's size is looked at here. */
    fseek(input, 0, SEEK_END);
    InterlockedExchange(&arrived, (LONG)ftell(input));
  }
  *count = (uint32_t)(arrived - taken);
  return 0;
}
#ifndef ZYM_WITHOUT_FT_READ
EXPORT uint32_t FT_Read(void* h, void* buffer, uint32_t count, uint32_t* returned) {
  (void)h;
  fseek(input, taken, SEEK_SET);
  const size_t n = fread(buffer, 1, count, input);
  taken += (LONG)n;
  *returned = (uint32_t)n;
  return 0;
}
#endif
EXPORT uint32_t FT_SetEventNotification(void* h, uint32_t mask, void* param) {
  (void)h;
  const int refuse = ++armed == 1 && getenv("ZYM_NOTIFY_REFUSE_FIRST") != NULL;
  const int usable = !refuse && SetEvent((HANDLE)param) != 0;
  const char* path = getenv("ZYM_NOTIFY_LOG");
  FILE* log = path != NULL ? fopen(path, "a") : NULL;
  if (log != NULL) {
    fprintf(log, "FT_SetEventNotification %u %s\n", mask,
            refuse ? "refused" : usable ? "event" : "no-event");
    fclose(log);
  }
  if (refuse) return 4; /* FT_IO_ERROR */
  notify = (HANDLE)param;
  CreateThread(NULL, 0, Watch, NULL, 0, NULL);
  return 0;
}
