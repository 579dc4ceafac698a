# The desktop portal's remote desktop with libei (Debian 13's libei-dev). A
# build without libei keeps the row, which says so, and the parts that need
# no libei: the restore token's store, the permission's steps, the device's
# keymaps (their tests run everywhere).
pkg_check_modules(LIBEI QUIET IMPORTED_TARGET libei-1.0)

add_library(zym_linux_portal_parts STATIC
  keyboard/portal/device_keymaps.cpp
  keyboard/portal/portal_permission.cpp
  keyboard/portal/restore_token_store.cpp)
target_link_libraries(zym_linux_portal_parts PUBLIC zym_platform zym_app PkgConfig::XKBCOMMON)
zym_warnings(zym_linux_portal_parts)

if(LIBEI_FOUND)
  message(STATUS "libei ${LIBEI_VERSION}: with the portal output")
  add_library(zym_linux_portal_keyboard STATIC
    keyboard/portal/portal_keyboard.cpp
    keyboard/portal/portal_session.cpp)
  target_link_libraries(zym_linux_portal_keyboard
    PUBLIC zym_platform zym_linux_output_context zym_linux_portal_parts
    PRIVATE zym_linux_mutter_keyboard zym_linux_kwin_keyboard zym_linux_session PkgConfig::LIBEI PkgConfig::LIBSYSTEMD
            Threads::Threads)
else()
  message(STATUS "no libei: the portal output is left out of this build")
  add_library(zym_linux_portal_keyboard STATIC keyboard/portal/portal_absent.cpp)
  target_link_libraries(zym_linux_portal_keyboard PUBLIC zym_platform zym_linux_output_context)
endif()
zym_warnings(zym_linux_portal_keyboard)
