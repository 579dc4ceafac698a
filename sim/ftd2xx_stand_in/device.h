// The stand-in's one device: what it answers to, the bytes queued for the
// reader, the cable control, the failure rules and the call log.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fail_rules.h"
#include "input.h"

namespace sim {

// One cable of ZYM_STANDIN_DEVICES.
struct Listed {
  std::string serial;
  std::string description;
  bool taken = false;  // open in another process, as the list shows it
};

struct Device {
  bool open = false;
  // The cables plugged in; empty unless ZYM_STANDIN_DEVICES names them:
  // then the one device stands for the one this process opened.
  std::vector<Listed> listed;
  std::string claims;  // the folder of the cross-process claims; "" none
  std::string serial;  // of the cable opened
  void* claim = nullptr;
  bool cableGone = false;  // this handle lost its cable; it stays dead
  std::string description = "ZYM / USB";
  size_t chunk = 64;
  std::chrono::milliseconds interval{0};
  // Unset until the first chunk: the steady clock's epoch is the boot, which
  // may be less than an interval ago.
  std::optional<std::chrono::steady_clock::time_point> lastChunk;
  bool eofIsIoError = false;
  std::string unpluggedFile;  // while it exists, the cable is out
  std::vector<FailRule> failRules;
  unsigned calls[kCalls] = {};
  std::FILE* log = nullptr;
  Input input;
  std::vector<unsigned char> queue;
};

extern Device device;

// Reads the environment again (at every FT_OpenEx).
void Configure();
std::string Environment(const char* name, const char* fallback = "");
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Counts the call and returns the status a rule asks for, else FT_OK.
platform::FT_STATUS Injected(Call call);
bool Valid(platform::FT_HANDLE handle);
// Whether the cable control says the cable is out now.
bool CableOut();
// Whether the listed cable is taken: by the list itself, or by another
// process's claim.
bool TakenElsewhere(const Listed& cable);
// Moves what the input holds now into the queue, a chunk at a time.
void Arrive();

// The event thread's part (event_notification.cpp; nothing where the build has
// no FT_SetEventNotification): at each open and after each queue query.
void EventsOnOpen();
void EventsOnQuery();

}  // namespace sim
