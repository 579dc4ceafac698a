/*
 * Parses the ZYM_STANDIN_FAIL text into rules and picks the status that a call's count gets from
 * them.
 */
#include "fail_rules.h"

#include <cstdlib>

namespace sim {

const char* const kCallNames[kCalls] = {
    "FT_OpenEx",         "FT_SetBaudRate",     "FT_SetDataCharacteristics",
    "FT_SetFlowControl", "FT_Purge",           "FT_GetQueueStatus",
    "FT_Read",           "FT_SetLatencyTimer", "FT_SetChars"};

std::vector<FailRule> ParseFailRules(const std::string& text) {
  std::vector<FailRule> rules;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string rule = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = rule.find(':');
    // A piece without a colon is dropped, as is one whose name matches no entry in kCallNames.
    if (colon == std::string::npos) continue;
    const std::string name = rule.substr(0, colon);
    for (int call = 0; call < kCalls; ++call) {
      if (name != kCallNames[call]) continue;
      const char* rest = rule.c_str() + colon + 1;
      char* after = nullptr;
      const unsigned long status = std::strtoul(rest, &after, 10);
      unsigned long from = 1;
      // Without "@" the rule holds from the first call. A status that is not a number parses as 0,
      // which is FT_OK.
      if (*after == '@') from = std::strtoul(after + 1, nullptr, 10);
      rules.push_back(
          {call, static_cast<platform::FT_STATUS>(status), static_cast<unsigned>(from)});
    }
  }
  return rules;
}

platform::FT_STATUS StatusFor(const std::vector<FailRule>& rules, int call, unsigned count) {
  // The first rule in text order that applies wins. With "FT_Read:4@5,FT_Read:6", calls 1 to 4 get
  // 6 and calls from 5 on get 4.
  for (const FailRule& rule : rules)
    if (rule.call == call && count >= rule.fromCall) return rule.status;
  return platform::FT_OK;
}

}  // namespace sim
