// The calls the stand-in answers, and the rules that make them fail
// (ZYM_STANDIN_FAIL="FT_SetBaudRate:6,FT_GetQueueStatus:4@3").
#pragma once

#include <string>
#include <vector>

#include "platform/driver.h"

namespace sim {

enum Call {
  kOpenEx,
  kSetBaudRate,
  kSetDataCharacteristics,
  kSetFlowControl,
  kPurge,
  kGetQueueStatus,
  kRead,
  kSetLatencyTimer,
  kSetChars,
  kCalls
};

extern const char* const kCallNames[kCalls];

struct FailRule {
  int call;
  platform::FT_STATUS status;
  unsigned fromCall;  // the rule holds from this call on (counted from 1)
};

// Rules separated by commas, each "NAME:STATUS" or "NAME:STATUS@FROM"; what
// names no call is skipped.
std::vector<FailRule> ParseFailRules(const std::string& text);

// The status the first matching rule asks for at the call's count-th call, else FT_OK.
platform::FT_STATUS StatusFor(const std::vector<FailRule>& rules, int call, unsigned count);

}  // namespace sim
