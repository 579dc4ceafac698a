// GNOME's input sources: with several, gnome-shell puts their layouts into
// one keymap of the compositor and switches between its layouts, and only
// the focused window hears of a switch. zym-usb follows the source in use
// from GNOME's settings instead (org.gnome.desktop.input-sources: "sources",
// and "mru-sources", whose first entry gnome-shell rewrites on each switch),
// through GSettings, which reads them where GNOME keeps them (dconf) and
// tells each change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/keyboard/key_receiver.h"

namespace platform::linux_backend {

struct InputSource {
  std::string type;  // "xkb", "ibus"
  std::string id;    // "de", "de+nodeadkeys"
};

// The index, in the compositor's keymap, of the layout of the source in use:
// the first most recently used one that is still a source, else the first
// source. gnome-shell builds a keymap of up to three sources' layouts at a
// time (and the locale's) from the distinct layouts in order. Unknown
// (nullopt) for an input method's source, whose layout only the input method
// knows, and for none.
std::optional<std::uint32_t> InputSourceLayout(const std::vector<InputSource>& sources,
                                               const std::vector<InputSource>& mostRecent);

class GnomeInputSources {
 public:
  // Follows GNOME's settings on a thread of its own; nullptr where GNOME's
  // schema is not installed.
  static std::unique_ptr<GnomeInputSources> Follow();
  virtual ~GnomeInputSources() = default;
  // The layout in use if it is known and changed since the last call (the
  // first call: since the start); nullopt otherwise.
  virtual std::optional<std::uint32_t> ChangedLayout() = 0;
};

// The receiver of an output that types by the compositor's keymap, reporting
// its keymaps with the layout of GNOME's source in use. keymap is the one the
// output was opened with.
std::shared_ptr<KeyReceiver> FollowInputSources(std::shared_ptr<KeyReceiver> receiver,
                                                KeymapPtr keymap,
                                                std::unique_ptr<GnomeInputSources> sources);

}  // namespace platform::linux_backend
