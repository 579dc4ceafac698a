// The stand-in D2XX library that the end-to-end tests put in place of FTDI's.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cable_search.h"
#include "platform/driver.h"
#include "test_support.h"

namespace platform {
namespace {

class StandInTest : public ::testing::Test {
 protected:
  StandInTest() {
    for (const char* name :
         {"ZYM_STANDIN_DESCRIPTION", "ZYM_STANDIN_INPUT", "ZYM_STANDIN_CHUNK",
          "ZYM_STANDIN_INTERVAL_MS", "ZYM_STANDIN_EOF", "ZYM_STANDIN_FAIL", "ZYM_STANDIN_LOG",
          "ZYM_STANDIN_UNPLUGGED", "ZYM_STANDIN_DEVICES", "ZYM_STANDIN_CLAIMS"})
      unsetenv(name);
    // RTLD_NOW resolves everything at load, so a broken library fails here. RTLD_LOCAL keeps its
    // symbols out of the global namespace, so the only way to reach them is through dlsym.
    library = dlopen(ZYM_STANDIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    // Only these seven calls are filled in. FT_Close is left null in ft, which the pulled-cable
    // test checks before fetching it itself.
    Resolve("FT_OpenEx", &ft.FT_OpenEx);
    Resolve("FT_SetBaudRate", &ft.FT_SetBaudRate);
    Resolve("FT_SetDataCharacteristics", &ft.FT_SetDataCharacteristics);
    Resolve("FT_SetFlowControl", &ft.FT_SetFlowControl);
    Resolve("FT_Purge", &ft.FT_Purge);
    Resolve("FT_GetQueueStatus", &ft.FT_GetQueueStatus);
    Resolve("FT_Read", &ft.FT_Read);
  }
  ~StandInTest() override { dlclose(library); }

  // Casts the dlsym result to the field's own pointer type. A missing symbol leaves the field null
  // and records a failure without stopping the constructor.
  template <typename Function>
  void Resolve(const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    EXPECT_NE(*function, nullptr) << name;
  }

  // The new handle overwrites the fixture's handle without closing the one before it.
  FT_STATUS Open(const char* description = "ZYM / USB") {
    return ft.FT_OpenEx(const_cast<char*>(description), FT_OPEN_BY_DESCRIPTION, &handle);
  }
  // Seeded with 12345 so that a call which never writes the count shows up as that value, not as a
  // plausible 0.
  DWORD Queue(FT_STATUS expected = FT_OK) {
    DWORD queued = 12345;
    EXPECT_EQ(ft.FT_GetQueueStatus(handle, &queued), expected);
    return queued;
  }
  // Trimmed to the count FT_Read reports, so an empty queue gives "" rather than count NUL bytes.
  std::string Read(DWORD count) {
    std::string bytes(count, '\0');
    DWORD got = 0;
    EXPECT_EQ(ft.FT_Read(handle, bytes.data(), count, &got), FT_OK);
    bytes.resize(got);
    return bytes;
  }

  void* library = nullptr;
  DriverFunctions ft;
  FT_HANDLE handle = nullptr;
  platform_linux_test::TempDir dir;
};

// The description must match whole: "ZYM / USB2" is refused though it begins with the default. A
// description set after loading takes effect at the next open. A description passed as a serial
// number is not found.
TEST_F(StandInTest, AnswersToItsDescriptionOnly) {
  EXPECT_EQ(Open("ZYM / USB"), FT_OK);
  EXPECT_EQ(Open("ZYM / USB2"), FT_DEVICE_NOT_FOUND);
  setenv("ZYM_STANDIN_DESCRIPTION", "Mein Kabel", 1);
  EXPECT_EQ(Open("ZYM / USB"), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(Open("Mein Kabel"), FT_OK);
  EXPECT_EQ(ft.FT_OpenEx(const_cast<char*>("Mein Kabel"), FT_OPEN_BY_SERIAL_NUMBER, &handle),
            FT_DEVICE_NOT_FOUND);
}

TEST_F(StandInTest, WithoutInputNothingArrives) {
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Queue(), 0u);
  EXPECT_EQ(Read(5), "");
}

// With 5-byte chunks, each queue query releases one more chunk. Traced: 5, then 10 of the 12
// bytes; reading 3 leaves 7; the next query adds the last 2, giving 9. Without ZYM_STANDIN_EOF,
// the exhausted input just reports 0 with FT_OK.
TEST_F(StandInTest, ServesAFileInChunksThenStaysQuiet) {
  setenv("ZYM_STANDIN_INPUT", dir.WriteFile("in", "1,23\r\n4,56\r\n").c_str(), 1);
  setenv("ZYM_STANDIN_CHUNK", "5", 1);
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Queue(), 5u);
  EXPECT_EQ(Queue(), 10u);
  EXPECT_EQ(Read(3), "1,2");
  EXPECT_EQ(Queue(), 9u);
  EXPECT_EQ(Read(100), "3\r\n4,56\r\n");
  EXPECT_EQ(Queue(), 0u);
  EXPECT_EQ(Queue(), 0u);
}

// The first chunk comes at once. With a 600000 ms interval the second is not released within the
// test.
TEST_F(StandInTest, ChunksArriveNoFasterThanTheInterval) {
  setenv("ZYM_STANDIN_INPUT", dir.WriteFile("in", "1,23\r\n4,56\r\n").c_str(), 1);
  setenv("ZYM_STANDIN_CHUNK", "6", 1);
  setenv("ZYM_STANDIN_INTERVAL_MS", "600000", 1);
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Read(Queue()), "1,23\r\n");
  EXPECT_EQ(Queue(), 0u);  // the next chunk is minutes away
}

// The file is read again past what was already served, so bytes appended after the open appear on
// the next query.
TEST_F(StandInTest, FollowsAFileAsItGrows) {
  const std::string input = dir.WriteFile("in", "1,2");
  setenv("ZYM_STANDIN_INPUT", input.c_str(), 1);
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Read(Queue()), "1,2");
  EXPECT_EQ(Queue(), 0u);
  std::ofstream(input, std::ios::app) << "3\r\n";
  EXPECT_EQ(Read(Queue()), "3\r\n");
}

// With ZYM_STANDIN_EOF set to "io", the end of input becomes FT_IO_ERROR and stays so on every
// later call. got starts at 7 so that the 0 proves the failing read wrote it.
TEST_F(StandInTest, EndOfInputCanBeAPulledCable) {
  setenv("ZYM_STANDIN_INPUT", dir.WriteFile("in", "1,23\r\n").c_str(), 1);
  setenv("ZYM_STANDIN_EOF", "io", 1);
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Read(Queue()), "1,23\r\n");  // every byte first, then the error
  Queue(FT_IO_ERROR);
  Queue(FT_IO_ERROR);
  DWORD got = 7;
  char buffer[4];
  EXPECT_EQ(ft.FT_Read(handle, buffer, 4, &got), FT_IO_ERROR);
  EXPECT_EQ(got, 0u);
}

TEST_F(StandInTest, APulledCableKillsItsHandleAndComesBackWithoutWhatWasSentMeanwhile) {
  const std::string input = dir.WriteFile("in", "");
  const std::string unplugged = dir.Path() + "/unplugged";
  setenv("ZYM_STANDIN_INPUT", input.c_str(), 1);
  setenv("ZYM_STANDIN_UNPLUGGED", unplugged.c_str(), 1);
  ASSERT_EQ(Open(), FT_OK);
  std::ofstream(input, std::ios::app) << "1,2";
  EXPECT_EQ(Read(Queue()), "1,2");

  // The marker file existing is the pulled cable; unlinking it below plugs the cable back in.
  dir.WriteFile("unplugged", "");
  Queue(FT_IO_ERROR);
  std::ofstream(input, std::ios::app) << "9,99\r";  // sent while the cable is out
  EXPECT_EQ(Open(), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(Open(), FT_DEVICE_NOT_FOUND);

  ASSERT_EQ(unlink(unplugged.c_str()), 0);
  const FT_HANDLE old = handle;
  ASSERT_EQ(ft.FT_Close == nullptr, true);  // not resolved by the fixture
  // Fetched straight from the library, since the fixture never resolved it.
  auto* close = reinterpret_cast<FT_STATUS (*)(FT_HANDLE)>(dlsym(library, "FT_Close"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close(old), FT_OK);
  // A handle already closed is refused as invalid rather than closed twice.
  EXPECT_EQ(close(old), FT_INVALID_HANDLE);
  ASSERT_EQ(Open(), FT_OK);
  // The "9,99\r" written while the marker existed is not delivered to the new handle.
  EXPECT_EQ(Queue(), 0u);
  std::ofstream(input, std::ios::app) << "3,45\r";
  EXPECT_EQ(Read(Queue()), "3,45\r");
}

TEST_F(StandInTest, ServesAPipeWithoutBlocking) {
  const std::string fifo = dir.Path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held read-write, so that the stand-in's open finds a writer at once.
  const int writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  setenv("ZYM_STANDIN_INPUT", fifo.c_str(), 1);
  setenv("ZYM_STANDIN_EOF", "io", 1);
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Queue(), 0u);
  ASSERT_EQ(write(writer, "7,89\r", 5), 5);
  EXPECT_EQ(Read(Queue()), "7,89\r");
  EXPECT_EQ(Queue(), 0u);
  // Once the last writer closes, the FIFO reads end of file, which ZYM_STANDIN_EOF "io" turns into
  // FT_IO_ERROR.
  close(writer);  // the writer gone: the cable pulled
  Queue(FT_IO_ERROR);
}

// The purge discards the first 5-byte chunk "old\r\n", so the next query releases only the
// following chunk.
TEST_F(StandInTest, PurgeDropsWhatHasArrived) {
  setenv("ZYM_STANDIN_INPUT", dir.WriteFile("in", "old\r\nnew\r\n").c_str(), 1);
  setenv("ZYM_STANDIN_CHUNK", "5", 1);
  ASSERT_EQ(Open(), FT_OK);
  EXPECT_EQ(Queue(), 5u);
  EXPECT_EQ(ft.FT_Purge(handle, FT_PURGE_RX), FT_OK);
  EXPECT_EQ(Read(Queue()), "new\r\n");
}

TEST_F(StandInTest, FailsTheCallsItIsTold) {
  // A rule is comma-separated entries of name:status, with an optional @n. For
  // "FT_GetQueueStatus:4@3", the first two queries succeed and the third and fourth return 4.
  struct Case {
    const char* rule;
    std::vector<FT_STATUS> queries;  // statuses of successive FT_GetQueueStatus
    FT_STATUS open, baud, data, flow, purge, read;
  } cases[] = {
      {"FT_SetBaudRate:6", {0, 0}, 0, 6, 0, 0, 0, 0},
      {"FT_OpenEx:2", {}, 2, 0, 0, 0, 0, 0},
      {"FT_GetQueueStatus:4@3", {0, 0, 4, 4}, 0, 0, 0, 0, 0, 0},
      {"FT_SetDataCharacteristics:5,FT_Read:1", {0}, 0, 0, 5, 0, 0, 1},
      {"FT_SetFlowControl:7,FT_Purge:3", {0}, 0, 0, 0, 7, 3, 0},
  };
  // Each case sets its rule before opening and replaces the fixture's handle. A case whose open
  // fails stops there.
  for (const Case& c : cases) {
    setenv("ZYM_STANDIN_FAIL", c.rule, 1);
    ASSERT_EQ(Open(), c.open) << c.rule;
    if (c.open != FT_OK) continue;
    EXPECT_EQ(ft.FT_SetBaudRate(handle, 4800), c.baud) << c.rule;
    EXPECT_EQ(ft.FT_SetDataCharacteristics(handle, 8, 0, 0), c.data) << c.rule;
    EXPECT_EQ(ft.FT_SetFlowControl(handle, 0, 17, 19), c.flow) << c.rule;
    EXPECT_EQ(ft.FT_Purge(handle, FT_PURGE_RX), c.purge) << c.rule;
    for (FT_STATUS expected : c.queries) Queue(expected);
    char buffer[4];
    DWORD got = 0;
    EXPECT_EQ(ft.FT_Read(handle, buffer, 4, &got), c.read) << c.rule;
  }
}

// One line per call, holding its arguments: the open flag is logged as 2, and FT_Read logs the 6
// bytes asked for, that being what Queue returned.
TEST_F(StandInTest, LogsEveryCallWithItsArguments) {
  const std::string log = dir.Path() + "/calls.log";
  setenv("ZYM_STANDIN_LOG", log.c_str(), 1);
  setenv("ZYM_STANDIN_INPUT", dir.WriteFile("in", "1,23\r\n").c_str(), 1);
  ASSERT_EQ(Open(), FT_OK);
  ft.FT_SetBaudRate(handle, 4800);
  ft.FT_SetDataCharacteristics(handle, 8, 0, 0);
  ft.FT_SetFlowControl(handle, 0, 17, 19);
  ft.FT_Purge(handle, 1);
  Read(Queue());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();  // readable before the library is unloaded
  EXPECT_EQ(text.str(),
            "FT_OpenEx \"ZYM / USB\" 2\n"
            "FT_SetBaudRate 4800\n"
            "FT_SetDataCharacteristics 8 0 0\n"
            "FT_SetFlowControl 0 17 19\n"
            "FT_Purge 1\n"
            "FT_GetQueueStatus\n"
            "FT_Read 6\n");
}

// Several cables: listed as FTDI's driver lists them, opened by serial number,
// each kept to one process; the search over them takes the next free one.
TEST_F(StandInTest, ListsItsCablesAndKeepsEachToOneProcess) {
  // Entries are serial=description; a trailing "=taken" marks a cable already held.
  // ZYM_STANDIN_INPUT's {serial} picks each cable's input file, so A1 plays "1,11\r" and B2 plays
  // "2,22\r".
  setenv("ZYM_STANDIN_DEVICES", "A1=ZYM / USB;C3=FT232R USB UART;B2=ZYM / USB;D4=ZYM / USB=taken",
         1);
  setenv("ZYM_STANDIN_CLAIMS", dir.Path().c_str(), 1);
  dir.WriteFile("in-A1", "1,11\r");
  dir.WriteFile("in-B2", "2,22\r");
  setenv("ZYM_STANDIN_INPUT", (dir.Path() + "/in-{serial}").c_str(), 1);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child opens A1 and reports the result through the pipe, then pauses holding it until it is
  // killed at the end. The parent waits for that byte, so A1 is claimed before the listing is
  // made.
  const pid_t holder = fork();
  if (holder == 0) {
    FT_HANDLE held = nullptr;
    const bool ok = ft.FT_OpenEx(const_cast<char*>("A1"), FT_OPEN_BY_SERIAL_NUMBER, &held) == FT_OK;
    if (write(ready[1], ok ? "y" : "n", 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  DriverFunctions searching = ft;
  CreateDeviceInfoListFunction create = nullptr;
  GetDeviceInfoListFunction get = nullptr;
  Resolve("FT_CreateDeviceInfoList", &create);
  Resolve("FT_GetDeviceInfoList", &get);
  DWORD count = 0;
  ASSERT_EQ(create(&count), FT_OK);
  std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
  ASSERT_EQ(get(nodes.data(), &count), FT_OK);
  std::vector<std::string> listed;
  for (const auto& node : nodes)
    listed.push_back(std::to_string(node.Flags) + " " + node.SerialNumber + " " + node.Description);
  // Cables in use, A1 held by the child and D4 marked taken, list with flag 1 and blank serial and
  // description.
  EXPECT_EQ(listed,
            (std::vector<std::string>{"1  ", "0 C3 FT232R USB UART", "0 B2 ZYM / USB", "1  "}));

  InstallCableSearch(&searching, create, get);
  // Traced over the list: A1 is held and C3 has another description, so the search opens B2.
  ASSERT_EQ(searching.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &handle),
            FT_OK);
  EXPECT_EQ(Read(Queue()), "2,22\r");  // the second cable's instrument
  CableIdentity identity;
  searching.IdentifyCable(handle, &identity);
  EXPECT_STREQ(identity.serial, "B2");
  EXPECT_EQ(identity.alike, 3u);  // B2, and the two taken ones that show nothing
  FT_HANDLE other = nullptr;
  // A taken cable is found but cannot be opened, which differs from an unknown serial.
  EXPECT_EQ(ft.FT_OpenEx(const_cast<char*>("D4"), FT_OPEN_BY_SERIAL_NUMBER, &other),
            FT_DEVICE_NOT_OPENED);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

TEST_F(StandInTest, InvalidHandles) {
  int notAHandle = 0;
  // Neither a null pointer nor a pointer to an int that no open returned may be accepted by any
  // call.
  for (FT_HANDLE h : {FT_HANDLE{nullptr}, FT_HANDLE{&notAHandle}}) {
    platform_linux_test::ExpectEveryCallRefuses(ft, h);
  }
}

}  // namespace
}  // namespace platform
