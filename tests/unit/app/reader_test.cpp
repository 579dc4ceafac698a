// The reader thread: its polling cycle, the framing of bytes into lines across
// reads, the 32768-byte bound, the stop request, and an error in the hand-off.
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "device/d2xx_unit.h"

using fakes::DriverFunction;
using Lines = std::vector<std::string>;

namespace {

// The reads the fake driver returns in turn, and what the reader must make of them.
struct FramingCase {
  const char* name;
  std::vector<std::string> reads;  // the bytes of each read, in turn
  Lines lines;                     // LineBuffer at each hand-off
  std::string rest;                // LineBuffer once all is framed
};

void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

class FramingTest : public AppTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(FramingTest, HandsOverEachLineAtItsCarriageReturn) {
  const FramingCase& c = GetParam();
  // Each chunk is queued on its own, and the count check below holds the reader to one read per
  // chunk.
  for (const std::string& bytes : c.reads) driver.AddChunk(bytes);
  CreateMainWindow();
  // ServeUntilIdle returns the line handed over at each wake, in order.
  EXPECT_EQ(ServeUntilIdle(), c.lines);
  EXPECT_EQ(ZYMUSB::LineBuffer.View(), c.rest);
  EXPECT_EQ(driver.CountOf(DriverFunction::Read), static_cast<int>(c.reads.size()));
}

// 200 bytes: "1," and 198 sevens, longer than the 128 a line keeps.
const std::string kLong200 = "1," + std::string(198, '7');

// Only a carriage return ends a line. A line feed is dropped wherever it falls, a second return
// hands over an empty line, and every other byte is kept, NUL included.
INSTANTIATE_TEST_SUITE_P(
    Lines, FramingTest,
    ::testing::Values(
        FramingCase{"CrLf", {"1,23\r\n"}, {"1,23"}, ""},
        FramingCase{"LineFeedInsideALine", {"1,\n23\r"}, {"1,23"}, ""},
        FramingCase{"TwoCarriageReturnsHandOverAnEmptyLine", {"1,23\r\r"}, {"1,23", ""}, ""},
        FramingCase{"LongLineKeepsItsFirst128", {kLong200 + "\r"}, {kLong200.substr(0, 128)}, ""},
        FramingCase{"LineSplitOverTwoReads", {"1,2", "3\r"}, {"1,23"}, ""},
        FramingCase{"TwoLinesAndAPartialInOneRead", {"1,23\r4,56\r7,"}, {"1,23", "4,56"}, "7,"},
        FramingCase{"CrAndLfInDifferentReads", {"1,23\r", "\n4,5", "6\r"}, {"1,23", "4,56"}, ""},
        FramingCase{"NulAndBytesAbove127AreCharacters",
                    {std::string("1,\0\x80\xff", 5) + "\r"},
                    {std::string("1,\0\x80\xff", 5)},
                    ""},
        FramingCase{"LineFeedsAloneHandOverNothing", {"\n\n\n"}, {}, ""},
        FramingCase{
            "FirstLineIsWhateverCameBeforeTheFirstReturn", {"23\r1,45\r"}, {"23", "1,45"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A cycle asks for the queue length twice, reads what the second answer gave, then finds 0 and
// waits 100 before the next query.
TEST_F(AppTest, ACycleWithBytesIsTwoQueriesAndOneReadOfWhatIsQueued) {
  driver.AddChunk("1,23\r");
  CreateMainWindow();
  EXPECT_EQ(ServeUntilIdle(), Lines{"1,23"});
  StopReader();
  const Lines calls = ReaderCalls();
  // The reader goes on polling until it is stopped, so only the first five calls are pinned.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(Lines(calls.begin(), calls.begin() + 5),
            (Lines{"FT_GetQueueStatus() -> 5", "FT_GetQueueStatus() -> 5", "FT_Read(5) -> 5",
                   "FT_GetQueueStatus() -> 0", "WaitForReceive(100)"}));
}

// Waiting for three waits means at least six calls, alternating query and wait with no read of 0
// bytes.
TEST_F(AppTest, AnIdleReaderWaitsAfterEachEmptyQueryAndNeverReadsNothing) {
  CreateMainWindow();
  driver.AwaitCalls(DriverFunction::WaitForReceive, 3);
  StopReader();
  const Lines calls = ReaderCalls();
  ASSERT_GE(calls.size(), 6u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i], i % 2 == 0 ? "FT_GetQueueStatus() -> 0" : "WaitForReceive(100)") << i;
  }
  for (const auto& call : driver.Calls()) EXPECT_EQ(call.handle, driver.kHandle);
}

TEST_F(AppTest, TheReadAsksForTheSecondCountWhenMoreHasArrived) {
  driver.AddChunk("1,2");
  // The second query sees "3\r" added to the 3 waiting bytes, so the read must ask for its 5 and
  // not the first answer's 3.
  driver.OnCall(DriverFunction::GetQueueStatus, 2, [this] { driver.Queue("3\r"); });
  CreateMainWindow();
  EXPECT_EQ(ServeUntilIdle(), Lines{"1,23"});
  StopReader();
  const Lines calls = ReaderCalls();
  EXPECT_EQ(Lines(calls.begin(), calls.begin() + 3),
            (Lines{"FT_GetQueueStatus() -> 3", "FT_GetQueueStatus() -> 5", "FT_Read(5) -> 5"}));
}

TEST_F(AppTest, OnlyTheBytesAReadReturnedAreFramed) {
  driver.AddChunk("1,23\r");
  // With at most 2 bytes per read, the reader asks again for what is left: 5 gives 2, 3 gives 2, 1
  // gives 1.
  driver.SetMaxBytesPerRead(2);
  CreateMainWindow();
  EXPECT_EQ(ServeUntilIdle(), Lines{"1,23"});
  StopReader();
  Lines reads;
  for (const auto& call : driver.Calls()) {
    if (call.function == DriverFunction::Read) reads.push_back(call.Text());
  }
  EXPECT_EQ(reads, (Lines{"FT_Read(5) -> 2", "FT_Read(3) -> 2", "FT_Read(1) -> 1"}));
}

TEST_F(AppTest, MoreThanTheBufferHoldsIsReadInTwoCyclesAndFramedAcrossThem) {
  // "1," at the end of the first 32768 bytes, "23" and the return after them.
  driver.AddChunk(std::string(D2XXUnit::InBufferSize - 2, '\n') + "1,23\r");
  CreateMainWindow();
  EXPECT_EQ(ServeUntilIdle(), Lines{"1,23"});
  StopReader();
  Lines reads;
  for (const auto& call : driver.Calls()) {
    if (call.function == DriverFunction::Read) reads.push_back(call.Text());
  }
  EXPECT_EQ(reads, (Lines{"FT_Read(32768) -> 32768", "FT_Read(3) -> 3"}));
}

TEST_F(AppTest, AStopRequestDuringAReadTakesEffectOnceTheWholeReadIsFramed) {
  driver.AddChunk("1,23\r4,56\r7,");
  driver.AddChunk("8,90\r");
  // USBThread is set only once the reader runs: hand the hook the object.
  std::promise<ZYMUSB::TUSBThread*> reader;
  // The stop comes during the first read of all 12 bytes. Both lines are still handed over, "7,"
  // stays buffered, and the second chunk is never read.
  driver.OnCall(DriverFunction::Read, 1,
                [future = reader.get_future().share()] { future.get()->Terminate(); });
  CreateMainWindow();
  reader.set_value(&Reader());
  EXPECT_EQ(ServeOneLine(), "1,23");
  EXPECT_EQ(ServeOneLine(), "4,56");
  AwaitReaderEnd();
  EXPECT_EQ(ZYMUSB::LineBuffer.View(), "7,");
  // One wake per line handed over.
  EXPECT_EQ(app.Wakes(), 2);
  // No query follows the read, so the stop ends the loop before another cycle.
  EXPECT_EQ(ReaderCalls(),
            (Lines{"FT_GetQueueStatus() -> 12", "FT_GetQueueStatus() -> 12", "FT_Read(12) -> 12"}));
}

TEST_F(AppTest, AnErrorInTheHandOffEndsTheReaderQuietlyAndLeavesTheWindow) {
  driver.AddChunk("1,23\r5,67\r");
  CreateMainWindow();
  // The first hand-off throws while it sets the caption.
  app.Form1().Panel1().ThrowOnNextCaption();
  ServeOneLine();
  AwaitReaderEnd();
  // The reader keeps the exception rather than letting it leave the thread.
  EXPECT_NE(Reader().FatalException(), nullptr);
  // Nothing more was read or handed over, and LineBuffer was not emptied.
  EXPECT_EQ(app.Wakes(), 1);
  // The single read held both lines, but framing stopped at the failed hand-off, so "5,67" was
  // never framed.
  EXPECT_EQ(driver.CountOf(DriverFunction::Read), 1);
  EXPECT_EQ(driver.Calls().back().function, DriverFunction::Read);
  // The line being handed over stays in LineBuffer, because the failure came before it was
  // cleared.
  EXPECT_EQ(ZYMUSB::LineBuffer.View(), "1,23");
  // Nothing shows it; the window keeps what it showed.
  EXPECT_TRUE(app.ErrorBoxes().empty());
  EXPECT_FALSE(app.ExitCode().has_value());
  // The caption set before the failed hand-off is left as it was.
  EXPECT_EQ(app.Form1().Panel1().Caption(), "USB o.k.");
  EXPECT_EQ(keyboard.TypedText(), "");
}

}  // namespace
