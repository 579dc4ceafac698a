# KWin's fake input: the protocol's description comes from Debian's
# plasma-wayland-protocols; the layout in use is asked over D-Bus (sd-bus).
find_package(PlasmaWaylandProtocols REQUIRED)
pkg_check_modules(LIBSYSTEMD REQUIRED IMPORTED_TARGET GLOBAL libsystemd)

set(_zym_kwin_dir "${CMAKE_CURRENT_BINARY_DIR}/kwin")
zym_wayland_protocol("${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml" "${_zym_kwin_dir}"
                     fake_input _zym_kwin_code)

add_library(zym_linux_kwin_keyboard STATIC
  keyboard/kwin/kwin_fake_input.cpp
  keyboard/kwin/kwin_layouts.cpp
  "${_zym_kwin_code}")
target_include_directories(zym_linux_kwin_keyboard PRIVATE "${_zym_kwin_dir}")
target_link_libraries(zym_linux_kwin_keyboard
  PUBLIC zym_platform zym_linux_wayland_keyboard zym_linux_output_context
  PRIVATE PkgConfig::WAYLAND_CLIENT PkgConfig::XKBCOMMON PkgConfig::LIBSYSTEMD Threads::Threads)
zym_warnings(zym_linux_kwin_keyboard)
