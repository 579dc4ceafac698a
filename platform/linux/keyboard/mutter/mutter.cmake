# Mutter's remote-desktop output, over sd-bus on the session bus.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LIBSYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
add_library(zym_linux_mutter_keyboard STATIC keyboard/mutter/mutter_remote_desktop.cpp)
target_link_libraries(zym_linux_mutter_keyboard PUBLIC zym_platform zym_linux_output_context
                                                PRIVATE PkgConfig::LIBSYSTEMD Threads::Threads)
zym_warnings(zym_linux_mutter_keyboard)
