# The XTest output: key events through the X server, which is its receiver.
add_library(zym_linux_xtest_output STATIC keyboard/xtest/xtest_output.cpp
                                          keyboard/xtest/xtest_open.cpp)
target_link_libraries(zym_linux_xtest_output PUBLIC zym_platform zym_linux_output_context
                                             PRIVATE zym_linux_x11 X11::X11 X11::Xtst
                                                     PkgConfig::XKBCOMMON_X11)
zym_warnings(zym_linux_xtest_output)
