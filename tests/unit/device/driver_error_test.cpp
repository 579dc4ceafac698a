// The failure report: its text by status, its box, its standard-error line and
// the end of the process, for every operation.
#include <functional>
#include <ostream>
#include <string>

#include "device_fixture.h"

using platform::FT_STATUS;
using platform::fake::DriverFunction;
using platform::fake::ProcessEnded;

namespace {

struct TextCase {
  FT_STATUS status;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << "status " << c.status;
}

class DriverErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DriverErrorTextTest, TextByStatus) {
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

TEST_F(DeviceTest, StatusZeroShowsNothingAndReturns) {
  D2XXUnit::ReportDriverError("FT_Read", platform::FT_OK);
  EXPECT_TRUE(app.ErrorBoxes().empty());
  EXPECT_FALSE(app.ExitCode().has_value());
}

struct FailureCase {
  const char* name;
  DriverFunction function;
  FT_STATUS status;
  std::function<void()> operation;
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
  driver.FailCall(c.function, 1, c.status);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(c.operation(), ProcessEnded);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();

  const auto boxes = app.ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, c.text);
  EXPECT_TRUE(boxes[0].onMainThread);
  EXPECT_EQ(stderrText, std::string(c.line != nullptr ? c.line : c.text) + "\n");
  EXPECT_EQ(app.ExitCode(), 1);
}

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

TEST_F(DeviceTest, StandardErrorLineCarriesTheDriversDetailAndTheBoxDoesNot) {
  driver.SetLastFailureDetail("no tty with the product string ZYM / USB");
  driver.FailCall(DriverFunction::OpenEx, 1, platform::FT_DEVICE_NOT_FOUND);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(D2XXUnit::OpenDevice("ZYM / USB"), ProcessEnded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ZYM --> USB Kabel nicht angeschlossen - Device Not Found.... "
            "(no tty with the product string ZYM / USB)\n");
  EXPECT_EQ(app.ErrorBoxes().at(0).text,
            "ZYM --> USB Kabel nicht angeschlossen - Device Not Found....");
}

TEST_F(DeviceTest, UnknownStatusKeepsTheDriversDetailOnItsLine) {
  driver.SetLastFailureDetail("setting the baud rate on /dev/ttyUSB0: Invalid argument");
  driver.FailCall(DriverFunction::SetBaudRate, 1, platform::FT_INVALID_BAUD_RATE);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(D2XXUnit::ApplyBaudRate(), ProcessEnded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "FT_SetBaudRate: status 7 (setting the baud rate on /dev/ttyUSB0: Invalid argument)\n");
  EXPECT_EQ(app.ErrorBoxes().at(0).text, "");
}

TEST_F(DeviceTest, ADriverWithoutDetailLeavesTheLineAsTheBox) {
  platform::DriverFunctions table = platform::Driver();
  table.LastFailureDetail = nullptr;
  platform::SetDriver(table);
  driver.FailCall(DriverFunction::Read, 1, platform::FT_IO_ERROR);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(D2XXUnit::ReadDevice(1), ProcessEnded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " - IO Fehler - USB-Kabel entfernt? -\n");
}

}  // namespace
