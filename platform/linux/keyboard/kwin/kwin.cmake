# KWin's fake input output.
add_library(zym_linux_kwin_keyboard STATIC keyboard/kwin/kwin_fake_input.cpp)
target_link_libraries(zym_linux_kwin_keyboard PUBLIC zym_platform zym_linux_output_context)
zym_warnings(zym_linux_kwin_keyboard)
