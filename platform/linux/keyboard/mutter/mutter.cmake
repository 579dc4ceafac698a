# Mutter's remote-desktop output, over sd-bus on the session bus, and GNOME's
# input sources through GSettings (gio, part of GLib, which Qt brings along).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LIBSYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_library(zym_linux_mutter_keyboard STATIC keyboard/mutter/mutter_remote_desktop.cpp
                                             keyboard/mutter/gnome_input_sources.cpp
                                             keyboard/mutter/mutter_open.cpp)
target_link_libraries(zym_linux_mutter_keyboard PUBLIC zym_platform zym_linux_output_context
                                                PRIVATE zym_linux_receiver_keymap zym_linux_session
                                                        PkgConfig::LIBSYSTEMD PkgConfig::GIO
                                                        Threads::Threads)
zym_warnings(zym_linux_mutter_keyboard)
