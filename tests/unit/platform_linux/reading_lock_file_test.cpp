// The reading lock's file: free, held by another instance, abandoned by one
// that died holding it, and no runtime directory.
#include "platform/linux/typing/reading_lock_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "test_support.h"

namespace platform::linux_backend {
namespace {

class ReadingLockFileTest : public ::testing::Test {
 protected:
  // Whether some other descriptor could take the lock now (and lets it go again).
  bool Free() const {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }

  platform_linux_test::TempDir dir;
  std::string path = dir.Path() + "/zym-usb-typing.lock";
};

TEST_F(ReadingLockFileTest, FreeIsTakenAtOnceAndLetGo) {
  ReadingLockFile lock(path);
  lock.Acquire();
  EXPECT_FALSE(Free());
  lock.Release();
  EXPECT_TRUE(Free());
  lock.Release();  // twice: nothing
  lock.Acquire();  // again, on the same descriptor
  EXPECT_FALSE(Free());
  lock.Release();
}

TEST_F(ReadingLockFileTest, HeldIsWaitedForUntilItsHolderLetsGo) {
  ReadingLockFile first(path);
  ReadingLockFile second(path);
  first.Acquire();
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    second.Acquire();
    taken = true;
  });
  // It cannot have it while the first holds it, however long it has had.
  EXPECT_FALSE(taken);
  first.Release();
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(Free());
  second.Release();
}

TEST_F(ReadingLockFileTest, AbandonedByAProcessThatDiedHoldingIt) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    ReadingLockFile lock(path);
    lock.Acquire();
    if (write(ready[1], "y", 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  EXPECT_FALSE(Free());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ReadingLockFile lock(path);
  lock.Acquire();  // returns: the kernel let the dead holder's lock go
  EXPECT_FALSE(Free());
  lock.Release();
}

TEST_F(ReadingLockFileTest, WithoutARuntimeDirectoryReadingsGoUnlockedWithOneLine) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  const std::string kept = saved != nullptr ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ReadingLockFile::DefaultPath(), "");
  ReadingLockFile lock;
  ::testing::internal::CaptureStderr();
  lock.Acquire();
  lock.Release();
  lock.Acquire();
  lock.Release();
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  EXPECT_EQ(err,
            "zym-usb: XDG_RUNTIME_DIR is not set: readings are typed without the lock that keeps "
            "them apart from another zym-usb's\n");
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  EXPECT_EQ(ReadingLockFile::DefaultPath(), dir.Path() + "/zym-usb-typing.lock");
  if (saved != nullptr)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace platform::linux_backend
