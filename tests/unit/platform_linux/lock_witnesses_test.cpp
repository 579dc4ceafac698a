// The screen counts as locked while any witness says so: logind may tell the
// unlock before Mutter allows a new remote-desktop session, and the readings
// must wait for that too.
#include "platform/linux/session/lock_witnesses.h"

#include <gtest/gtest.h>

#include "platform/application.h"

namespace platform::linux_backend {
namespace {

bool Locked() {
  return (HoldCauses() & HoldCauseBit(HoldCause::SessionLocked)) != 0;
}

TEST(LockWitnessesTest, LockedUntilTheLastWitnessTellsTheUnlock) {
  ResetHoldCauses();
  ReportLocked(LockWitness::RemoteDesktop, true);  // the lock screen closes the session
  EXPECT_TRUE(Locked());
  ReportLocked(LockWitness::Session, true);   // then logind hears of it
  ReportLocked(LockWitness::Session, false);  // and of the unlock first
  EXPECT_TRUE(Locked()) << "no session to type into yet";
  ReportLocked(LockWitness::RemoteDesktop, false);
  EXPECT_FALSE(Locked());
  ReportLocked(LockWitness::Session, true);
  ReportLocked(LockWitness::Session, true);  // told twice, gone once
  ReportLocked(LockWitness::Session, false);
  EXPECT_FALSE(Locked());
  ResetHoldCauses();
}

}  // namespace
}  // namespace platform::linux_backend
