// Loading FTDI's libftd2xx.so (here: the stand-in) and its seven calls.
#include "platform/linux/driver/ftd2xx_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace platform::linux_backend {
namespace {

class Ftd2xxLibraryTest : public ::testing::Test {
 protected:
  Ftd2xxLibraryTest() { unsetenv("ZYM_FTD2XX_LIBRARY"); }
  ~Ftd2xxLibraryTest() override { unsetenv("ZYM_FTD2XX_LIBRARY"); }
  DriverFunctions functions;
};

TEST_F(Ftd2xxLibraryTest, UsesTheLibrarysOwnCalls) {
  const LibraryLoad load = LoadFtd2xxLibrary(&functions, ZYM_STANDIN_LIBRARY);
  ASSERT_EQ(load.result, LibraryLoad::Loaded) << load.error;
  void* library = dlopen(ZYM_STANDIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  // FT_OpenEx goes through the search for the next free cable, since the
  // library lists its devices.
  EXPECT_NE(functions.FT_OpenEx, nullptr);
  EXPECT_NE(functions.IdentifyCable, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(functions.FT_SetBaudRate), dlsym(library, "FT_SetBaudRate"));
  EXPECT_EQ(reinterpret_cast<void*>(functions.FT_Read), dlsym(library, "FT_Read"));
  ASSERT_NE(functions.WaitForReceive, nullptr);
  functions.WaitForReceive(nullptr, 0);
  // No handle to arm the event for: a short sleep, not the whole bound.
  const auto start = std::chrono::steady_clock::now();
  functions.WaitForReceive(nullptr, 60000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  FT_HANDLE handle = nullptr;
  EXPECT_EQ(functions.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &handle),
            FT_OK);
  dlclose(library);
}

// The chip's pace is optional: a library without it loads, with one line.
TEST_F(Ftd2xxLibraryTest, PaceCallsWhereTheLibraryHasThem) {
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(LoadFtd2xxLibrary(&functions, ZYM_STANDIN_LIBRARY).result, LibraryLoad::Loaded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(functions.FT_SetLatencyTimer, nullptr);
  EXPECT_NE(functions.FT_SetChars, nullptr);

  ::testing::internal::CaptureStderr();
  ASSERT_EQ(LoadFtd2xxLibrary(&functions, ZYM_NO_PACE_LIBRARY).result, LibraryLoad::Loaded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string("zym-usb: ") + ZYM_NO_PACE_LIBRARY +
                " has no FT_SetLatencyTimer; the cable keeps the chip's default pace\n");
  EXPECT_EQ(functions.FT_SetLatencyTimer, nullptr);
  EXPECT_EQ(functions.FT_SetChars, nullptr);
  EXPECT_NE(functions.FT_Read, nullptr);
}

TEST_F(Ftd2xxLibraryTest, EnvironmentNamesTheLibrary) {
  setenv("ZYM_FTD2XX_LIBRARY", ZYM_STANDIN_LIBRARY, 1);
  EXPECT_EQ(LoadFtd2xxLibrary(&functions).result, LibraryLoad::Loaded);
}

TEST_F(Ftd2xxLibraryTest, MissingCallIsNamed) {
  const LibraryLoad load = LoadFtd2xxLibrary(&functions, ZYM_INCOMPLETE_LIBRARY);
  EXPECT_EQ(load.result, LibraryLoad::Broken);
  EXPECT_NE(load.error.find(": Funktion FT_Read nicht gefunden"), std::string::npos) << load.error;
  EXPECT_NE(load.error.find(ZYM_INCOMPLETE_LIBRARY), std::string::npos) << load.error;
  EXPECT_EQ(functions.FT_OpenEx, nullptr);  // nothing half-installed
}

TEST_F(Ftd2xxLibraryTest, NamedLibraryThatDoesNotLoadIsAnError) {
  setenv("ZYM_FTD2XX_LIBRARY", "/nonexistent/libftd2xx.so", 1);
  const LibraryLoad load = LoadFtd2xxLibrary(&functions);
  EXPECT_EQ(load.result, LibraryLoad::Broken);
  EXPECT_NE(load.error.find("/nonexistent/libftd2xx.so"), std::string::npos) << load.error;
}

TEST_F(Ftd2xxLibraryTest, WithoutFtdisLibraryNothingIsLoaded) {
  void* installed = dlopen("libftd2xx.so", RTLD_LAZY);
  const LibraryLoad load = LoadFtd2xxLibrary(&functions);
  EXPECT_EQ(load.result, installed != nullptr ? LibraryLoad::Loaded : LibraryLoad::Absent);
  EXPECT_EQ(load.error, "");
}

// The reader's wait on the library: on its event where it has
// FT_SetEventNotification, else a short sleep. Either way the wait ends once
// bytes are there, long before its bound.
TEST_F(Ftd2xxLibraryTest, WaitEndsWhenBytesArriveWithTheEventAndWithout) {
  struct Case {
    const char* library;
    bool event;
  } cases[] = {{ZYM_STANDIN_LIBRARY, true}, {ZYM_NO_EVENT_LIBRARY, false}};
  for (const Case& c : cases) {
    platform_linux_test::TempDir dir;
    const std::string fifo = dir.Path() + "/line";
    const std::string log = dir.Path() + "/calls.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int line = open(fifo.c_str(), O_RDWR);  // a writer there at once
    ASSERT_GE(line, 0);
    setenv("ZYM_STANDIN_INPUT", fifo.c_str(), 1);
    setenv("ZYM_STANDIN_LOG", log.c_str(), 1);

    const LibraryLoad load = LoadFtd2xxLibrary(&functions, c.library);
    ASSERT_EQ(load.result, LibraryLoad::Loaded) << load.error;
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(functions.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &handle),
              FT_OK);
    DWORD queued = 99;
    ASSERT_EQ(functions.FT_GetQueueStatus(handle, &queued), FT_OK);
    ASSERT_EQ(queued, 0u);
    functions.WaitForReceive(handle, 50);  // arms the event; nothing has come
    ASSERT_EQ(write(line, "1,23\r", 5), 5);
    const auto start = std::chrono::steady_clock::now();
    functions.WaitForReceive(handle, 30000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.library;
    ASSERT_EQ(functions.FT_GetQueueStatus(handle, &queued), FT_OK);
    EXPECT_EQ(queued, 5u) << c.library;

    std::stringstream calls;
    calls << std::ifstream(log).rdbuf();
    EXPECT_EQ(calls.str().find("FT_SetEventNotification 1\n") != std::string::npos, c.event)
        << c.library << ":\n"
        << calls.str();
    close(line);
    unsetenv("ZYM_STANDIN_INPUT");
    unsetenv("ZYM_STANDIN_LOG");
  }
}

// After a pulled cable the handle goes with FT_Close and the cable is opened
// again: the stand-in hands out the same handle value, whose event the
// library dropped with the close; the wait arms it afresh.
TEST_F(Ftd2xxLibraryTest, AHandleOpenedAgainAfterItsCloseHasItsEventArmedAgain) {
  platform_linux_test::TempDir dir;
  const std::string fifo = dir.Path() + "/line";
  const std::string log = dir.Path() + "/calls.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int line = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(line, 0);
  setenv("ZYM_STANDIN_INPUT", fifo.c_str(), 1);
  setenv("ZYM_STANDIN_LOG", log.c_str(), 1);
  const LibraryLoad load = LoadFtd2xxLibrary(&functions, ZYM_STANDIN_LIBRARY);
  ASSERT_EQ(load.result, LibraryLoad::Loaded) << load.error;
  ASSERT_NE(functions.FT_Close, nullptr);

  FT_HANDLE handle = nullptr;
  for (int open = 0; open < 2; ++open) {
    ASSERT_EQ(functions.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &handle),
              FT_OK);
    functions.WaitForReceive(handle, 50);  // arms the event
    if (open == 0) {
      EXPECT_EQ(functions.FT_Close(handle), FT_OK);
    }
  }
  ASSERT_EQ(write(line, "1,23\r", 5), 5);
  const auto start = std::chrono::steady_clock::now();
  functions.WaitForReceive(handle, 30000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  std::stringstream calls;
  calls << std::ifstream(log).rdbuf();
  std::size_t armed = 0;
  for (std::size_t at = 0;
       (at = calls.str().find("FT_SetEventNotification 1\n", at)) != std::string::npos; ++at)
    ++armed;
  EXPECT_EQ(armed, 2u) << calls.str();
  close(line);
  unsetenv("ZYM_STANDIN_INPUT");
  unsetenv("ZYM_STANDIN_LOG");
}

}  // namespace
}  // namespace platform::linux_backend
