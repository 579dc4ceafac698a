/*
 * Turns a portal session's Start answer into a PermissionOutcome and keeps the restore-token store
 * in step with it. AskPermission tries the kept token first and, only when that start fails,
 * forgets the token and starts once more without one. RestorePermission makes a single start with
 * the kept token. Both hand the answer to Outcome, which forgets the token on a refusal or a
 * tokenless grant and saves a fresh one on a grant.
 */
#include "platform/linux/keyboard/portal/portal_permission.h"

#include "platform/windows_1252.h"

namespace platform::linux_backend {

namespace {

// The outcome of the last Start; a token granted is kept for the next start
// (a token is good for one start: the one used is spent).
PermissionOutcome Outcome(const StartResult& result, const RestoreTokenStore& store) {
  PermissionOutcome outcome;
  switch (result.answer) {
    case StartAnswer::Refused:
      store.Forget();
      outcome.permission = Permission::Refused;
      return outcome;
    case StartAnswer::Failed:
      outcome.error = result.error;
      return outcome;
    case StartAnswer::Granted:
      break;
  }
  outcome.permission = Permission::Granted;
  if (result.restoreToken.empty()) {
    store.Forget();
  } else if (std::string why; !store.Save(result.restoreToken, &why)) {
    store.Forget();
    outcome.notice =
        "zym-usb: the desktop's permission to type cannot be kept for the next start (" + why +
        "): the desktop will ask again then";
  }
  return outcome;
}

}  // namespace

PermissionOutcome AskPermission(PortalStarter& starter, const RestoreTokenStore& store) {
  const std::string kept = store.Load();
  StartResult result = starter.Start(kept);
  // A user's refusal is not retried: only a Failed start with a non-empty token leads to the
  // second, tokenless start.
  if (result.answer == StartAnswer::Failed && !kept.empty()) {
    store.Forget();
    result = starter.Start("");
  }
  return Outcome(result, store);
}

PermissionOutcome RestorePermission(PortalStarter& starter, const RestoreTokenStore& store) {
  return Outcome(starter.Start(store.Load()), store);
}

ZYMUSB::StartupFault PortalRefusedFault() {
  return {
      "the desktop's dialog refused zym-usb the keyboard (the remote-desktop portal's "
      "permission to control the keyboard); to allow it, start zym-usb again and allow "
      "\"Remote interaction\" with the keyboard in that dialog: the desktop keeps the "
      "permission for the starts after that",
      Ansi("zym-usb darf nicht tippen: die Fernsteuerung der Tastatur wurde im Dialog des "
           "Desktops abgelehnt."),
      Ansi("Abhilfe: zym-usb erneut starten und im Dialog des Desktops die Fernsteuerung "
           "der Tastatur erlauben; der Desktop merkt sich die Erlaubnis."),
      ""};
}

}  // namespace platform::linux_backend
