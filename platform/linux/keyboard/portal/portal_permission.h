// Asking the desktop for the keyboard through the remote-desktop portal, once:
// the restore token of the last start is tried first; a token the desktop no
// longer takes is dropped and the desktop asked again, once; what it grants
// comes with the token for the next start, which is kept. A user who refuses
// is told what was refused and how to allow it, and never asked again in the
// same run.
#pragma once

#include <string>

#include "app/startup_fault.h"
#include "platform/linux/keyboard/portal/restore_token_store.h"

namespace platform::linux_backend {

// The portal's answer to a session's Start.
enum class StartAnswer {
  Granted,
  Refused,  // the user said no in the desktop's dialog
  Failed,   // anything else: a token not taken, a desktop that could not ask
};

struct StartResult {
  StartAnswer answer = StartAnswer::Failed;
  std::string restoreToken;  // with Granted: the token for the next start, or empty
  std::string error;         // with Failed: why
};

// One remote-desktop session of the portal, up to its Start: created, the
// keyboard selected to be kept until revoked (with the token, when one is
// given), started. Each call begins a new session.
class PortalStarter {
 public:
  virtual ~PortalStarter() = default;
  virtual StartResult Start(const std::string& restoreToken) = 0;
};

enum class Permission { Granted, Refused, Failed };

struct PermissionOutcome {
  Permission permission = Permission::Failed;
  std::string error;   // with Failed: why, for the start-up fault
  std::string notice;  // a line for standard error (the token could not be kept), or empty
};

// At start-up: the kept token, and once more without it if the desktop does
// not take it.
PermissionOutcome AskPermission(PortalStarter& starter, const RestoreTokenStore& store);
// A session again after the lock closed it: the kept token alone, kept when
// the desktop refuses to start (it may not allow it yet), so that asking
// again later still needs no dialog.
PermissionOutcome RestorePermission(PortalStarter& starter, const RestoreTokenStore& store);

// The box and the line of a user's refusal.
ZYMUSB::StartupFault PortalRefusedFault();

}  // namespace platform::linux_backend
