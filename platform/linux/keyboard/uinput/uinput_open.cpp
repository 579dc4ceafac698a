/*
 * Tests whether /dev/uinput opens for writing, and opens the uinput keyboard, listening for the
 * compositor's keymap before the device is created so that the keymap sent when it joins the seat
 * is caught.
 */
#include "platform/linux/keyboard/uinput/uinput_open.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/keyboard/receiver_keymap.h"
#include "platform/linux/keyboard/uinput/uinput_output.h"

namespace platform::linux_backend {

bool UinputOpens(OutputContext&) {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

OpenedOutput OpenUinput(OutputContext& context, std::string* error) {
  ReceiverKeymap keymap;
  OpenedOutput opened;
  if (!keymap.Listen(context, error)) return {};
  opened.output = UinputOutput::Open(error);
  if (!opened.output || !keymap.Complete(context, &opened, error)) return {};
  return opened;
}

}  // namespace platform::linux_backend
