/*
 * Asks a screensaver once, by a blocking GetActive call, whether it is active.
 */
#include "platform/linux/session/screen_saver.h"

namespace platform::linux_backend {

bool AskScreenSaverActive(sd_bus* bus, const ScreenSaver& saver, bool* active) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int answer = 0;
  const bool answered = sd_bus_call_method(bus, saver.service, saver.path, saver.service,
                                           "GetActive", &error, &reply, "") >= 0 &&
                        sd_bus_message_read(reply, "b", &answer) >= 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // *active is left untouched when the saver gives no answer.
  if (answered) *active = answer != 0;
  return answered;
}

}  // namespace platform::linux_backend
