// The remote-desktop portal's restore token, kept per user so that the
// desktop asks for the permission once and not at every start: one file,
// readable by its owner alone, in zym-usb's folder of the user's state
// ($XDG_STATE_HOME/zym-usb, else ~/.local/state/zym-usb). The token is a
// permission: it is never written anywhere else, the log and standard error
// included.
#pragma once

#include <string>

namespace platform::linux_backend {

class RestoreTokenStore {
 public:
  // The store in folder (created when a token is first saved).
  explicit RestoreTokenStore(std::string folder) : folder_(std::move(folder)) {}
  // The user's own; an empty folder where neither $XDG_STATE_HOME nor $HOME
  // is set, which keeps nothing.
  static RestoreTokenStore ForUser();

  // The token kept, or empty: none, unreadable, or not one the portal gives.
  std::string Load() const;
  // Replaces the token kept; false with the reason in *error.
  bool Save(const std::string& token, std::string* error) const;
  // Removes the token kept, if any.
  void Forget() const;

  const std::string& Folder() const { return folder_; }
  std::string Path() const;

 private:
  std::string folder_;
};

// Whether text can be a restore token: printable ASCII without blanks, and
// short (the portal gives a UUID).
bool LooksLikeRestoreToken(const std::string& text);

}  // namespace platform::linux_backend
