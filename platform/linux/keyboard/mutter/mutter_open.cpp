#include "platform/linux/keyboard/mutter/mutter_open.h"

#include <memory>

#include "platform/linux/keyboard/mutter/gnome_input_sources.h"
#include "platform/linux/keyboard/mutter/mutter_remote_desktop.h"
#include "platform/linux/keyboard/receiver_keymap.h"

namespace platform::linux_backend {

OpenedOutput OpenMutter(OutputContext& context, std::string* error) {
  ReceiverKeymap keymap;
  OpenedOutput opened;
  if (!keymap.Listen(context, error)) return {};
  opened.output = OpenMutterRemoteDesktop(context, error);
  if (!opened.output || !keymap.Complete(context, &opened, error)) return {};
  // GNOME switches between its input sources inside the compositor's keymap.
  if (opened.followKeymap && opened.receiver) {
    if (std::unique_ptr<GnomeInputSources> sources = GnomeInputSources::Follow())
      opened.receiver =
          FollowInputSources(std::move(opened.receiver),
                             KeymapPtr(xkb_keymap_ref(opened.keymap.get())), std::move(sources));
  }
  return opened;
}

}  // namespace platform::linux_backend
