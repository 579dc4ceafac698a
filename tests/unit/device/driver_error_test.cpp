// The failure report: its text by status, its box, its standard-error line and
// the end of the process, for every operation.
#include <functional>
#include <ostream>
#include <string>

#include "device_fixture.h"
#include "platform/windows_1252.h"

using fakes::DriverFunction;
using fakes::ProcessEnded;
using platform::FT_STATUS;

namespace {

// One row of the table: a status and the exact text DriverErrorText must give for it.
struct TextCase {
  FT_STATUS status;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << "status " << c.status;
}

// No fixture is needed, because the test only calls DriverErrorText.
class DriverErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DriverErrorTextTest, TextByStatus) {
  // The call name given is only echoed in the text for some statuses: status 4 has a fixed text
  // without it, and statuses 7, 8 and 0xFFFFFFFF give the empty string.
  EXPECT_EQ(D2XXUnit::DriverErrorText("FT_GetQueueStatus", GetParam().status), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DriverErrorTextTest,
    ::testing::Values(TextCase{1, "FT_GetQueueStatus - Invalid Handle..."},
                      TextCase{2, "FT_GetQueueStatus - Device Not Found...."},
                      TextCase{3, "FT_GetQueueStatus - Device Not Opened..."},
                      TextCase{4, " - IO Fehler - USB-Kabel entfernt? -"},
                      TextCase{5, "FT_GetQueueStatus - Insufficient Resources..."},
                      TextCase{6, "FT_GetQueueStatus - Invalid Parameter ..."}, TextCase{7, ""},
                      TextCase{8, ""}, TextCase{0xFFFFFFFF, ""}));

// Where the driver says no more, the box's second line says what to do.
TEST(DriverErrorMend, EveryStatusWithATextHasItsMend) {
  // Each status with the fragment its mend must contain; an empty fragment means the mend must be
  // empty.
  const struct {
    FT_STATUS status;
    const char* says;
  } cases[] = {{1, "aus- und wieder einstecken"},
               {2, "Kabel einstecken"},
               {3, "anderes Programm"},
               {4, "--reconnect"},
               {5, "neu starten"},
               {6, "FTDI-Treiber installieren"},
               {7, ""},
               {0xFFFFFFFF, ""}};
  for (const auto& c : cases) {
    // The mend comes back in Windows-1252 for the box, so it is converted to UTF-8 before it is
    // compared with the UTF-8 literals.
    const std::string mend = platform::Utf8FromWindows1252(D2XXUnit::DriverErrorMend(c.status));
    // For an empty fragment, find in the next line always succeeds at position 0, so this
    // emptiness check is what tests statuses 7 and 0xFFFFFFFF.
    EXPECT_EQ(mend.empty(), c.says[0] == '\0') << c.status << ": " << mend;
    EXPECT_NE(mend.find(c.says), std::string::npos) << c.status << ": " << mend;
  }
}

// FT_OK is no failure: no box is shown and no exit code is set.
TEST_F(DeviceTest, StatusZeroShowsNothingAndReturns) {
  D2XXUnit::ReportDriverError("FT_Read", platform::FT_OK);
  EXPECT_TRUE(app.ErrorBoxes().empty());
  EXPECT_FALSE(app.ExitCode().has_value());
}

// Test name of the case, also used as the gtest parameter name.
struct FailureCase {
  const char* name;
  // Which driver function the scripted driver makes fail.
  DriverFunction function;
  // Status that failing call returns.
  FT_STATUS status;
  // The device operation that triggers the failing driver call.
  std::function<void()> operation;
  // Expected text; empty when the status has no text.
  const char* text;
  const char* line = nullptr;  // on standard error; nullptr: the text
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class OperationFailureTest : public DeviceTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OperationFailureTest, ShowsOneBoxWritesItToStandardErrorAndEndsWithExitCode1) {
  const FailureCase& c = GetParam();
  // The chosen driver function is scripted to fail with c.status.
  driver.FailCall(c.function, 1, c.status);
  ::testing::internal::CaptureStderr();
  // The operation must not return: it ends in ProcessEnded, and ExitCode is read afterwards.
  EXPECT_THROW(c.operation(), ProcessEnded);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();

  // The text as it has always been, the mend on a second line; a status
  // without a text names the call instead.
  const std::string mend = D2XXUnit::DriverErrorMend(c.status);
  const auto boxes = app.ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Without a line override, the box holds the text and, after a newline, the mend in its
  // Windows-1252 bytes. With an override, the box holds the line alone.
  EXPECT_EQ(boxes[0].text, c.line != nullptr ? c.line : c.text + ("\n" + mend));
  EXPECT_TRUE(boxes[0].onMainThread);
  // On standard error the mend is converted to UTF-8 and put in parentheses. For example, Purge
  // with status 1 gives "FT_Purge RX - Invalid Handle... (" plus its mend, then ")\n".
  EXPECT_EQ(stderrText, c.line != nullptr
                            ? std::string(c.line) + "\n"
                            : c.text + (" (" + platform::Utf8FromWindows1252(mend) + ")\n"));
  EXPECT_EQ(app.ExitCode(), 1);
}

// Both open cases carry the cable prefix, whatever description is passed. Statuses 7, 18 and
// 0xFFFFFFFF have no text, so their line names the call and prints the status in decimal,
// 4294967295 for 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Operations, OperationFailureTest,
    ::testing::Values(
        FailureCase{"OpenNoCable", DriverFunction::OpenEx, 2,
                    [] { D2XXUnit::OpenDevice("ZYM / USB"); },
                    "ZYM --> USB Kabel nicht angeschlossen - Device Not Found...."},
        FailureCase{"OpenOtherDescription", DriverFunction::OpenEx, 3,
                    [] { D2XXUnit::OpenDevice("Something else"); },
                    "ZYM --> USB Kabel nicht angeschlossen - Device Not Opened..."},
        // A status without a text: an empty box, but a line that names the call.
        FailureCase{"BaudRate", DriverFunction::SetBaudRate, 7, [] { D2XXUnit::ApplyBaudRate(); },
                    "", "FT_SetBaudRate: status 7"},
        FailureCase{"OpenUnknownStatus", DriverFunction::OpenEx, 18,
                    [] { D2XXUnit::OpenDevice("ZYM / USB"); }, "", "FT_OpenEx: status 18"},
        FailureCase{"PurgeUnknownStatus", DriverFunction::Purge, 0xFFFFFFFF,
                    [] { D2XXUnit::PurgeReceive(); }, "", "FT_Purge: status 4294967295"},
        FailureCase{"DataCharacteristics", DriverFunction::SetDataCharacteristics, 5,
                    [] { D2XXUnit::ApplyDataCharacteristics(); },
                    "FT_SetDataCharacteristics - Insufficient Resources..."},
        FailureCase{"FlowControl", DriverFunction::SetFlowControl, 6,
                    [] { D2XXUnit::ApplyFlowControl(); },
                    "FT_SetFlowControl - Invalid Parameter ..."},
        FailureCase{"Purge", DriverFunction::Purge, 1, [] { D2XXUnit::PurgeReceive(); },
                    "FT_Purge RX - Invalid Handle..."},
        FailureCase{"Query", DriverFunction::GetQueueStatus, 1, [] { D2XXUnit::QueryRxQueue(); },
                    "FT_GetQueueStatus - Invalid Handle..."},
        FailureCase{"ReadIoError", DriverFunction::Read, 4, [] { D2XXUnit::ReadDevice(5); },
                    " - IO Fehler - USB-Kabel entfernt? -"},
        FailureCase{"ReadInvalidParameter", DriverFunction::Read, 6,
                    [] { D2XXUnit::ReadDevice(5); }, "FT_Read - Invalid Parameter ..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, TheDriversDetailIsTheBoxsSecondLineAndStandsInParenthesesOnItsLine) {
  // The detail holds the Windows-1252 bytes 0xBB and 0xAB, which print as » and « in UTF-8.
  driver.SetLastFailureDetail(
      "kein USB-Anschluss \xBB"
      "ZYM / USB\xAB: Kabel einstecken");
  driver.FailCall(DriverFunction::OpenEx, 1, platform::FT_DEVICE_NOT_FOUND);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(D2XXUnit::OpenDevice("ZYM / USB"), ProcessEnded);
  // A terminal reads UTF-8; the box, the program's code page.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ZYM --> USB Kabel nicht angeschlossen - Device Not Found.... "
            "(kein USB-Anschluss \u00bbZYM / USB\u00ab: Kabel einstecken)\n");
  // The driver's detail takes the mend's place, kept in its original bytes in the box.
  EXPECT_EQ(app.ErrorBoxes().at(0).text,
            "ZYM --> USB Kabel nicht angeschlossen - Device Not Found....\n"
            "kein USB-Anschluss \xBB"
            "ZYM / USB\xAB: Kabel einstecken");
}

TEST_F(DeviceTest, UnknownStatusNamesTheCallWithTheDriversDetail) {
  // A detail that is plain ASCII, so box and standard error hold the same bytes.
  driver.SetLastFailureDetail("/dev/ttyUSB0: Fehler beim Setzen der Baudrate: Invalid argument");
  driver.FailCall(DriverFunction::SetBaudRate, 1, platform::FT_INVALID_BAUD_RATE);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(D2XXUnit::ApplyBaudRate(), ProcessEnded);
  const char* line =
      "FT_SetBaudRate: status 7 (/dev/ttyUSB0: Fehler beim Setzen der Baudrate: Invalid argument)";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(line) + "\n");
  EXPECT_EQ(app.ErrorBoxes().at(0).text, line);
}

}  // namespace
