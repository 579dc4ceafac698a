// zym-sim, the simulated instrument, read through the tty backend the way the
// program reads the cable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/linux/driver/tty_driver.h"
#include "test_support.h"

namespace platform::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

// zym-sim as a child process; its first line of output is the terminal's path.
class Sim {
 public:
  explicit Sim(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv{const_cast<char*>(ZYM_SIM)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(ZYM_SIM, argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line, or a failure that says what did not come.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    while (c != '\n') {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        ADD_FAILURE() << "zym-sim printed no terminal path within 20 s";
        break;
      }
      if (read(out[0], &c, 1) != 1) break;  // it ended: a refused command line
      if (c != '\n') path_ += c;
    }
    close(out[0]);
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& Path() const { return path_; }

  // The exit status, or -1 if it has not ended within the time.
  int Wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(5000);
    }
    return -1;
  }
  void Signal(int signal) { kill(pid_, signal); }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

class SimTest : public ::testing::Test {
 protected:
  SimTest() : ft(TtyDriver()) {}
  ~SimTest() override {
    CloseTty(handle);
    SetTtyDevicePath(nullptr);
  }

  FT_STATUS Open(const std::string& path, bool purge = true) {
    SetTtyDevicePath(path.c_str());
    const FT_STATUS status =
        ft.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &handle);
    // Set up and purged as the program does it: the purge is what a sim
    // that waits for the open plays after.
    if (status == FT_OK) {
      EXPECT_EQ(ft.FT_SetBaudRate(handle, 4800), FT_OK);
      if (purge) {
        EXPECT_EQ(ft.FT_Purge(handle, FT_PURGE_RX), FT_OK);
      }
    }
    return status;
  }

  // Everything received until the line fails (the sim closed it) or, with
  // `readings`, until that many readings have come. The deadline is only there
  // so that a fault ends in a message, not in the test's time-out.
  std::string ReceiveUntilHangup(FT_STATUS* end, size_t readings = SIZE_MAX) {
    std::string received;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    *end = FT_OK;
    while (Readings(received).size() < readings) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "no hang-up and only " << Readings(received).size()
                      << " readings after 30 s";
        break;
      }
      ft.WaitForReceive(handle, 50);
      DWORD queued = 0;
      if ((*end = ft.FT_GetQueueStatus(handle, &queued)) != FT_OK) break;
      if (queued == 0) continue;
      std::string chunk(queued, '\0');
      DWORD got = 0;
      if ((*end = ft.FT_Read(handle, chunk.data(), queued, &got)) != FT_OK) break;
      received.append(chunk, 0, got);
    }
    return received;
  }

  // Framed as the reader frames them: line feeds dropped, a line per CR; only
  // the lines with a comma as the second character are kept.
  static std::vector<std::string> Readings(const std::string& bytes) {
    std::vector<std::string> readings;
    std::string line;
    for (char c : bytes) {
      if (c == '\n') continue;
      if (c != '\r') {
        line += c;
        continue;
      }
      if (line.size() >= 2 && line[1] == ',') readings.push_back(line);
      line.clear();
    }
    return readings;
  }

  DriverFunctions ft;
  FT_HANDLE handle = nullptr;
  platform_linux_test::TempDir dir;
};

TEST_F(SimTest, PlaysPlausibleReadingsToTheProgramThatOpensTheLine) {
  const std::string stamps = dir.Path() + "/stamps";
  Sim sim({"--count", "20", "--rate", "0", "--no-pacing", "--wait-open", "--stamp", stamps});
  ASSERT_EQ(sim.Path().rfind("/dev/pts/", 0), 0u) << sim.Path();
  ASSERT_EQ(Open(sim.Path()), FT_OK);
  FT_STATUS end;
  const std::string bytes = ReceiveUntilHangup(&end);
  EXPECT_EQ(end, FT_IO_ERROR);  // the sim closes the line when done: the cable pulled
  const std::vector<std::string> readings = Readings(bytes);
  ASSERT_EQ(readings.size(), 20u);  // none lost to the hang-up
  std::string expected;
  for (const std::string& r : readings) {
    EXPECT_TRUE(std::regex_match(r, std::regex("[0-9],[0-9][0-9]"))) << r;
    expected += r + "\r\n";
  }
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(sim.Wait(std::chrono::seconds(5)), 0);

  std::ifstream file(stamps);
  std::vector<long long> times;
  for (long long t; file >> t;) times.push_back(t);
  ASSERT_EQ(times.size(), 20u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_LE(times[i - 1], times[i]);
}

// A reader held up between its open and its purge (a loaded machine) loses
// nothing: the sim plays once the purge is done, however long that takes.
TEST_F(SimTest, WaitsForTheReadersPurgeAfterTheOpen) {
  Sim sim({"--count", "5", "--rate", "0", "--no-pacing", "--wait-open"});
  ASSERT_EQ(Open(sim.Path(), false), FT_OK);
  usleep(400'000);  // the hold-up
  DWORD queued = 0;
  ASSERT_EQ(ft.FT_GetQueueStatus(handle, &queued), FT_OK);
  EXPECT_EQ(queued, 0u);  // nothing sent into a queue about to be emptied
  ASSERT_EQ(ft.FT_Purge(handle, FT_PURGE_RX), FT_OK);
  FT_STATUS end;
  EXPECT_EQ(Readings(ReceiveUntilHangup(&end)).size(), 5u);
  EXPECT_EQ(end, FT_IO_ERROR);
}

TEST_F(SimTest, NoiseLeavesTheReadingsAsTheyWere) {
  Sim clean({"--count", "40", "--rate", "0", "--no-pacing", "--wait-open", "--seed", "9"});
  ASSERT_EQ(Open(clean.Path()), FT_OK);
  FT_STATUS end;
  const std::string cleanBytes = ReceiveUntilHangup(&end);
  CloseTty(handle);
  handle = nullptr;

  const std::string stamps = dir.Path() + "/stamps";
  Sim noisy({"--count", "40", "--rate", "0", "--no-pacing", "--wait-open", "--seed", "9", "--noise",
             "0.5", "--stamp", stamps});
  ASSERT_EQ(Open(noisy.Path()), FT_OK);
  const std::string noisyBytes = ReceiveUntilHangup(&end);
  EXPECT_GT(noisyBytes.size(), cleanBytes.size() + 100);  // noise did come
  EXPECT_EQ(Readings(noisyBytes), Readings(cleanBytes));
  EXPECT_EQ(Readings(cleanBytes).size(), 40u);
  std::ifstream file(stamps);
  int lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  EXPECT_EQ(lines, 40);  // a time for each reading, none for a garbage line
}

TEST_F(SimTest, PullsTheCableAfterNReadings) {
  Sim sim({"--count", "10", "--rate", "0", "--no-pacing", "--wait-open", "--pull-after", "3"});
  ASSERT_EQ(Open(sim.Path()), FT_OK);
  FT_STATUS end;
  EXPECT_EQ(Readings(ReceiveUntilHangup(&end)).size(), 3u);
  EXPECT_EQ(end, FT_IO_ERROR);
}

TEST_F(SimTest, PlaysEveryByteOfAFileUnchanged) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);  // ^C, XON, XOFF, CR, DEL, ...
  bytes += "1,23\r\n";
  const std::string file = dir.WriteFile("bytes", bytes);
  Sim sim({"--file", file, "--wait-open", "--drain-ms", "300"});
  ASSERT_EQ(Open(sim.Path()), FT_OK);
  FT_STATUS end;
  EXPECT_EQ(ReceiveUntilHangup(&end), bytes);  // paced: 262 bytes in about 0.55 s
  EXPECT_EQ(end, FT_IO_ERROR);
}

TEST_F(SimTest, HoldsTheLineUntilTheReaderCloses) {
  Sim sim({"--count", "2", "--rate", "0", "--wait-open", "--hold"});
  ASSERT_EQ(Open(sim.Path()), FT_OK);
  FT_STATUS end;
  EXPECT_EQ(Readings(ReceiveUntilHangup(&end, 2)).size(), 2u);
  EXPECT_EQ(end, FT_OK);  // still open after the last reading
  EXPECT_EQ(sim.Wait(std::chrono::milliseconds(100)), -1);
  CloseTty(handle);
  handle = nullptr;
  EXPECT_EQ(sim.Wait(std::chrono::seconds(5)), 0);
}

TEST_F(SimTest, EndsWhenTheReaderClosesTheLine) {
  Sim sim({"--rate", "50"});  // endless
  ASSERT_EQ(Open(sim.Path()), FT_OK);
  FT_STATUS end;
  // At least three: on a busy machine one read may bring more.
  EXPECT_GE(Readings(ReceiveUntilHangup(&end, 3)).size(), 3u);
  CloseTty(handle);
  handle = nullptr;
  EXPECT_EQ(sim.Wait(std::chrono::seconds(5)), 0);
}

TEST_F(SimTest, EndsOnSigterm) {
  Sim sim({"--wait-open"});  // nobody opens the line
  ASSERT_FALSE(sim.Path().empty());
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(std::chrono::seconds(5)), 0);
}

TEST_F(SimTest, RefusesUnknownOptions) {
  Sim sim({"--bogus"});
  EXPECT_EQ(sim.Path(), "");
  EXPECT_EQ(sim.Wait(std::chrono::seconds(5)), 2);
}

}  // namespace
}  // namespace platform::linux_backend
