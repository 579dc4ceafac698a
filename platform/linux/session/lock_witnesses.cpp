/*
 * Combines the witnesses' reports into the SessionLocked hold cause, which is set while any
 * witness's bit is on.
 */
#include "platform/linux/session/lock_witnesses.h"

#include "platform/application.h"

namespace platform::linux_backend {

namespace {
unsigned locking = 0;  // one bit a witness
}

void ReportLocked(LockWitness witness, bool locked) {
  // Session is bit 0 and RemoteDesktop bit 1.
  const unsigned bit = 1u << static_cast<unsigned>(witness);
  locking = locked ? locking | bit : locking & ~bit;
  SetHoldCause(HoldCause::SessionLocked, locking != 0);
}

}  // namespace platform::linux_backend
