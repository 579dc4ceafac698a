// Not built yet: the table keeps the entry's place and name.
#include "platform/linux/keyboard/kwin/kwin_fake_input.h"

namespace platform::linux_backend {

bool KwinFakeInputOffered(OutputContext&) {
  return false;
}

std::shared_ptr<KeyOutput> OpenKwinFakeInput(OutputContext&, std::string* error) {
  *error = "KWin's fake input is not built yet";
  return nullptr;
}

}  // namespace platform::linux_backend
