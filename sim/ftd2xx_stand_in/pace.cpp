// The chip's pace, as FTDI's driver sets it: logged and answered, with the
// failure rules. The stand-in built without this file is an old driver that
// lacks both calls.
#include "device.h"
#include "standin_export.h"

using platform::FT_HANDLE;
using platform::FT_STATUS;
using platform::UCHAR;
using namespace sim;

STANDIN_EXPORT FT_STATUS FT_API FT_SetLatencyTimer(FT_HANDLE ftHandle, UCHAR ucLatency) {
  Log("FT_SetLatencyTimer %u", ucLatency);
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  return Injected(kSetLatencyTimer);
}

STANDIN_EXPORT FT_STATUS FT_API FT_SetChars(FT_HANDLE ftHandle, UCHAR EventChar,
                                            UCHAR EventCharEnabled, UCHAR ErrorChar,
                                            UCHAR ErrorCharEnabled) {
  Log("FT_SetChars %u %u %u %u", EventChar, EventCharEnabled, ErrorChar, ErrorCharEnabled);
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  return Injected(kSetChars);
}
