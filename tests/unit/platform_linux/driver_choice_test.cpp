// Which driver the program gets: FTDI's library, the tty it names, or the tty
// found by description.
#include "platform/linux/driver/driver_choice.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/driver.h"
#include "platform/linux/driver/tty_driver.h"
#include "test_support.h"

namespace platform::linux_backend {
namespace {

// Tests how ChooseDriver picks between the D2XX library and the tty driver, judged by what
// Driver() then holds. The fixture clears ZYM_FTD2XX_LIBRARY, points the sysfs and dev roots at a
// fake tree with one ttyACM0 described as "ZYM / USB" and backed by a pty, and resets the driver
// table. Each test then sets the library variable, calls ChooseDriver and checks the result.
class DriverChoiceTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so pty and dir already exist when sysfs takes dir and
  // pty.SlavePath() is read.
  DriverChoiceTest() : sysfs(dir) {
    unsetenv("ZYM_FTD2XX_LIBRARY");
    setenv("ZYM_SYSFS_ROOT", sysfs.SysfsRoot().c_str(), 1);
    setenv("ZYM_DEV_ROOT", sysfs.DevRoot().c_str(), 1);
    sysfs.AddTtyAcm("ttyACM0", "ZYM / USB", pty.SlavePath());
    SetDriver({});
  }
  ~DriverChoiceTest() override {
    CloseTty(handle);
    for (const char* name : {"ZYM_FTD2XX_LIBRARY", "ZYM_SYSFS_ROOT", "ZYM_DEV_ROOT"})
      unsetenv(name);
  }
  FT_STATUS Open(const char* description) {
    return Driver().FT_OpenEx(const_cast<char*>(description), FT_OPEN_BY_DESCRIPTION, &handle);
  }

  platform_linux_test::PtyPair pty;
  platform_linux_test::TempDir dir;
  platform_linux_test::FakeSysfs sysfs;
  FT_HANDLE handle = nullptr;
};

TEST_F(DriverChoiceTest, WithoutFtdisLibraryTheTtyIsFoundByDescription) {
  // Whether the system has libftd2xx.so decides which result this test expects.
  const bool ftdiInstalled = dlopen("libftd2xx.so", RTLD_LAZY) != nullptr;
  ASSERT_EQ(ChooseDriver(nullptr).text, "");
  if (ftdiInstalled) {  // then FTDI's driver is the right choice
    EXPECT_EQ(Driver().LastFailureDetail, nullptr);
    return;
  }
  EXPECT_EQ(Open("ZYM / USB"), FT_OK);
  // A non-null LastFailureDetail tells the tty driver apart from FTDI's.
  EXPECT_NE(Driver().LastFailureDetail, nullptr);
}

TEST_F(DriverChoiceTest, DevicePathOpensThatTtyEvenWithFtdisLibrary) {
  setenv("ZYM_FTD2XX_LIBRARY", ZYM_STANDIN_LIBRARY, 1);
  // A device path wins over a loadable library, and the description given to Open no longer
  // matters.
  ASSERT_EQ(ChooseDriver(pty.SlavePath().c_str()).text, "");
  EXPECT_EQ(Open("any description"), FT_OK);
  pty.Send("1");
  Driver().WaitForReceive(handle, 5000);
  DWORD queued = 0;
  EXPECT_EQ(Driver().FT_GetQueueStatus(handle, &queued), FT_OK);
  EXPECT_EQ(queued, 1u);
}

TEST_F(DriverChoiceTest, FtdisLibraryIsPreferred) {
  setenv("ZYM_FTD2XX_LIBRARY", ZYM_STANDIN_LIBRARY, 1);
  ASSERT_EQ(ChooseDriver(nullptr).text, "");
  // RTLD_NOLOAD gives a handle only if ChooseDriver already loaded the library; dlclose drops the
  // extra reference.
  void* library = dlopen(ZYM_STANDIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(Driver().FT_GetQueueStatus),
            dlsym(library, "FT_GetQueueStatus"));
  dlclose(library);
}

TEST_F(DriverChoiceTest, BrokenLibraryGivesTheTextForTheBoxAndItsMend) {
  setenv("ZYM_FTD2XX_LIBRARY", ZYM_INCOMPLETE_LIBRARY, 1);
  const DriverProblem problem = ChooseDriver(nullptr);
  EXPECT_NE(problem.text.find("FT_Read"), std::string::npos) << problem.text;
  EXPECT_NE(problem.mend.find("D2XX"), std::string::npos) << problem.mend;
  EXPECT_EQ(Driver().FT_OpenEx, nullptr);
}

}  // namespace
}  // namespace platform::linux_backend
