# The uinput output: a virtual keyboard of the kernel, typed by the receiver's keymap.
add_library(zym_linux_uinput_output STATIC keyboard/uinput/uinput_output.cpp
                                           keyboard/uinput/uinput_open.cpp)
target_link_libraries(zym_linux_uinput_output PUBLIC zym_platform zym_linux_output_context
                                              PRIVATE zym_linux_receiver_keymap)
zym_warnings(zym_linux_uinput_output)
