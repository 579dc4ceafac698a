// Each operation makes its one driver call with the layer's variables.
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>

#include "device_fixture.h"

using fakes::DriverFunction;
using fakes::ScriptedDriver;

namespace {

// The test expects OpenDevice to return FT_OK and to make exactly one FT_OpenEx call, with the
// description text and the flag 2. The handle the scripted driver hands back must land in
// DeviceHandle, and the text must be copied into DeviceDescription.
TEST_F(DeviceTest, OpenDevicePassesTheDescriptionByDescriptionAndKeepsTheHandle) {
  EXPECT_EQ(D2XXUnit::OpenDevice("ZYM / USB"), platform::FT_OK);
  EXPECT_EQ(driver.CallTexts(), (std::vector<std::string>{"FT_OpenEx(\"ZYM / USB\", 2)"}));
  EXPECT_EQ(D2XXUnit::DeviceHandle, ScriptedDriver::kHandle);
  EXPECT_STREQ(D2XXUnit::DeviceDescription, "ZYM / USB");
}

// None of these values is one the program starts with or sets: a call that
// passed a constant instead of the variable would show.
TEST_F(DeviceTest, SettingCallsHandTheCurrentVariablesInTheirOrder) {
  using namespace D2XXUnit;
  // No OpenDevice precedes these calls, so the handle is set by hand; the loop at the end compares
  // every recorded call's handle against it.
  DeviceHandle = ScriptedDriver::kHandle;
  BaudRate = 9600;
  DataBits = 7;
  StopBits = 2;
  Parity = 1;
  // CallTexts prints the arguments in decimal, so 0x0100, 0x21 and 0x23 appear below as 256, 33
  // and 35.
  FlowControl = 0x0100;
  XonChar = 0x21;
  XoffChar = 0x23;
  ApplyBaudRate();
  ApplyDataCharacteristics();
  ApplyFlowControl();
  PurgeReceive();
  // The four texts follow the order of the four calls above, each carrying the variables exactly
  // as set.
  EXPECT_EQ(driver.CallTexts(),
            (std::vector<std::string>{"FT_SetBaudRate(9600)", "FT_SetDataCharacteristics(7, 2, 1)",
                                      "FT_SetFlowControl(256, 33, 35)", "FT_Purge(1)"}));
  for (const auto& call : driver.Calls()) EXPECT_EQ(call.handle, ScriptedDriver::kHandle);
}

// Only FT_PURGE_RX may be passed, so the purge names the receive side alone, and the bytes queued
// beforehand must be gone afterwards.
TEST_F(DeviceTest, PurgeEmptiesTheReceiveQueueOnly) {
  driver.Queue("old bytes");
  D2XXUnit::PurgeReceive();
  EXPECT_EQ(driver.QueuedBytes(), 0u);
  EXPECT_EQ(driver.Calls().at(0).args, (std::vector<platform::DWORD>{platform::FT_PURGE_RX}));
}

TEST_F(DeviceTest, QueryRxQueueLeavesTheCountInRxQueueCount) {
  driver.Queue("1,23\r");
  D2XXUnit::QueryRxQueue();
  // "1,23\r" is five bytes: '1', ',', '2', '3' and the carriage return.
  EXPECT_EQ(D2XXUnit::RxQueueCount, 5u);
}

// --- StoreDescription ---

struct DescriptionCase {
  // Length of the generated input text.
  std::size_t length;
  // How many leading characters of that text DeviceDescription must hold afterwards.
  std::size_t kept;
};

// Names each case by its length in gtest's output.
void PrintTo(const DescriptionCase& c, std::ostream* os) {
  *os << c.length << " characters";
}

class StoreDescriptionTest : public DeviceTest,
                             public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(StoreDescriptionTest, KeepsAtMost49CharactersAndTheNul) {
  const DescriptionCase c = GetParam();
  // Filling the whole buffer with 'x' first makes both the NUL position and any byte written past
  // it visible.
  std::memset(D2XXUnit::DeviceDescription, 'x', sizeof D2XXUnit::DeviceDescription);
  std::string text;
  // The letters cycle A to Z, so a copy shifted by one place would not compare equal.
  for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
  D2XXUnit::StoreDescription(text.c_str());
  EXPECT_EQ(std::string(D2XXUnit::DeviceDescription), text.substr(0, c.kept));
  // Bytes behind the NUL keep what they held.
  if (c.kept + 1 < sizeof D2XXUnit::DeviceDescription) {
    EXPECT_EQ(D2XXUnit::DeviceDescription[c.kept + 1], 'x');
  }
}

// Lengths on both sides of the 49-character limit: empty, one, exactly 49, one over and well over.
INSTANTIATE_TEST_SUITE_P(Lengths, StoreDescriptionTest,
                         ::testing::Values(DescriptionCase{0, 0}, DescriptionCase{1, 1},
                                           DescriptionCase{49, 49}, DescriptionCase{50, 49},
                                           DescriptionCase{60, 49}));

// --- ReadDevice ---

TEST_F(DeviceTest, ReadReturnsWhatTheDriverPlacedAtTheStartOfInBuffer) {
  // With at most 3 bytes per read, the driver delivers "1,2" of the five asked for. The '#' at
  // index 3 must survive, and the other 2 bytes stay queued.
  std::memset(D2XXUnit::InBuffer, '#', 16);
  driver.Queue("1,23\r");
  driver.SetMaxBytesPerRead(3);
  EXPECT_EQ(D2XXUnit::ReadDevice(5), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(D2XXUnit::InBuffer), 4), "1,2#");
  EXPECT_EQ(driver.QueuedBytes(), 2u);
}

TEST_F(DeviceTest, ReadAsksForAtMostTheBufferAndLeavesTheRestQueued) {
  driver.Queue(std::string(40000, 'a'));
  // 40000 bytes exceed InBufferSize, so the request sent to FT_Read is capped at the buffer size.
  // The second read expects the whole remainder, which holds only while InBufferSize is at least
  // 20000.
  EXPECT_EQ(D2XXUnit::ReadDevice(40000), D2XXUnit::InBufferSize);
  EXPECT_EQ(driver.Calls().at(0).args.at(0), D2XXUnit::InBufferSize);
  EXPECT_EQ(driver.QueuedBytes(), 40000u - D2XXUnit::InBufferSize);
  EXPECT_EQ(D2XXUnit::ReadDevice(40000 - D2XXUnit::InBufferSize), 40000u - D2XXUnit::InBufferSize);
  EXPECT_EQ(driver.QueuedBytes(), 0u);
}

TEST_F(DeviceTest, ReadNeverReportsMoreBytesThanItAskedFor) {
  // A driver that claims to have delivered more than was asked for.
  platform::DriverFunctions boasting;
  // This fake FT_Read writes nothing into the buffer but reports 100 bytes more than asked.
  boasting.FT_Read = [](platform::FT_HANDLE, void*, platform::DWORD asked,
                        platform::DWORD* returned) -> platform::FT_STATUS {
    *returned = asked + 100;
    return platform::FT_OK;
  };
  platform::SetDriver(boasting);
  // The reported count is cut back to the request: 10 gives 10, and 50000 gives InBufferSize,
  // because the request was capped first.
  EXPECT_EQ(D2XXUnit::ReadDevice(10), 10u);
  EXPECT_EQ(D2XXUnit::ReadDevice(50000), D2XXUnit::InBufferSize);
}

// --- WaitForReceive ---

TEST_F(DeviceTest, WaitForReceiveHandsTheHandleAndTheBound) {
  D2XXUnit::DeviceHandle = ScriptedDriver::kHandle;
  // With a byte already queued, the scripted wait has something to report and need not block.
  driver.Queue("x");  // bytes waiting: returns at once
  D2XXUnit::WaitForReceive(100);
  const auto calls = driver.Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The bound passed in reaches the driver unchanged, here 100.
  EXPECT_EQ(calls[0].Text(), "WaitForReceive(100)");
  EXPECT_EQ(calls[0].handle, ScriptedDriver::kHandle);
}

TEST_F(DeviceTest, WaitForReceiveReturnsWithADriverThatCannotWait) {
  // An empty DriverFunctions has no wait function, yet WaitForReceive must still return. The
  // 30-second limit only proves it did not wait out the 60000 bound.
  platform::SetDriver(platform::DriverFunctions{});
  const auto start = std::chrono::steady_clock::now();
  D2XXUnit::WaitForReceive(60000);  // a moment's sleep, not the bound
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
