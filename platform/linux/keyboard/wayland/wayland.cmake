# The Wayland virtual keyboard output.
add_library(zym_linux_wayland_keyboard STATIC
  keyboard/wayland/wayland_keyboard_stub.cpp)
target_link_libraries(zym_linux_wayland_keyboard PUBLIC zym_platform)
zym_warnings(zym_linux_wayland_keyboard)
