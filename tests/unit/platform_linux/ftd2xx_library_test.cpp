// Loading FTDI's libftd2xx.so (here: the stand-in) and its seven calls.
#include "platform/linux/driver/ftd2xx_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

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
  EXPECT_EQ(reinterpret_cast<void*>(functions.FT_OpenEx), dlsym(library, "FT_OpenEx"));
  EXPECT_EQ(reinterpret_cast<void*>(functions.FT_Read), dlsym(library, "FT_Read"));
  ASSERT_NE(functions.WaitForReceive, nullptr);
  functions.WaitForReceive(nullptr, 0);
  functions.WaitForReceive(nullptr, 1000);  // a short sleep, not the whole bound
  FT_HANDLE handle = nullptr;
  EXPECT_EQ(functions.FT_OpenEx(const_cast<char*>("ZYM / USB"), FT_OPEN_BY_DESCRIPTION, &handle),
            FT_OK);
  dlclose(library);
}

TEST_F(Ftd2xxLibraryTest, EnvironmentNamesTheLibrary) {
  setenv("ZYM_FTD2XX_LIBRARY", ZYM_STANDIN_LIBRARY, 1);
  EXPECT_EQ(LoadFtd2xxLibrary(&functions).result, LibraryLoad::Loaded);
}

TEST_F(Ftd2xxLibraryTest, MissingCallIsNamed) {
  const LibraryLoad load = LoadFtd2xxLibrary(&functions, ZYM_INCOMPLETE_LIBRARY);
  EXPECT_EQ(load.result, LibraryLoad::Broken);
  EXPECT_NE(load.error.find("lacks the function FT_Read"), std::string::npos) << load.error;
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

}  // namespace
}  // namespace platform::linux_backend
