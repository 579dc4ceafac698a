# The desktop side on Linux: the keyboard (the layout engine over xkbcommon and
# its table of outputs), the session's lock, the command line, the Qt 6
# window, and the program zym-usb with its install rules.
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
pkg_check_modules(XKBCOMMON_X11 REQUIRED IMPORTED_TARGET xkbcommon-x11 x11-xcb)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
include(GNUInstallDirs)
set(ZYM_APPLICATION_ID "io.github.zym_usb.ZymUsb")

if(NOT X11_XTest_FOUND)
  message(FATAL_ERROR "libXtst (XTest) is needed: scripts/install-deps build")
endif()

# X11 for the keyboard's XTest output and the window: a lost X server, the
# protocol errors of a connection.
add_library(zym_linux_x11 STATIC
  x11/connection_lost.cpp
  x11/protocol_errors.cpp)
target_link_libraries(zym_linux_x11 PUBLIC zym_platform X11::X11)
zym_warnings(zym_linux_x11)

# The compositor's connection and its keymap, which the outputs of a Wayland
# session build on, and the virtual keyboard's output.
include(keyboard/wayland/wayland.cmake)

# What the outputs' probes and opens share: the context, the choice of the
# keymap, the system's default layout.
add_library(zym_linux_output_context STATIC keyboard/output_context.cpp
                                            keyboard/default_layout.cpp)
target_link_libraries(zym_linux_output_context PUBLIC zym_platform zym_linux_wayland_keyboard
                                                      PkgConfig::XKBCOMMON)
zym_warnings(zym_linux_output_context)

# The outputs, a folder each with its own library: its KeyOutput, its probe
# and its open, which keyboard/output_table.cpp makes a row of.
include(keyboard/xtest/xtest.cmake)

# The keymap of an output that cannot tell it itself: the compositor's, or
# the X server's (through XTest's connection).
add_library(zym_linux_receiver_keymap STATIC keyboard/receiver_keymap.cpp)
target_link_libraries(zym_linux_receiver_keymap PUBLIC zym_platform zym_linux_output_context
                                                PRIVATE zym_linux_xtest_output)
zym_warnings(zym_linux_receiver_keymap)

include(keyboard/uinput/uinput.cmake)
include(keyboard/mutter/mutter.cmake)
include(keyboard/kwin/kwin.cmake)
include(keyboard/portal/portal.cmake)

# The keyboard seam over the layout engine, the choice, and the table of
# outputs, each in its own file.
add_library(zym_linux_keyboard STATIC
  keyboard/compose_table.cpp
  keyboard/keyboard_choice.cpp
  keyboard/linux_keyboard.cpp
  keyboard/output_table.cpp)
target_link_libraries(zym_linux_keyboard PUBLIC zym_platform zym_linux_output_context
                                                zym_linux_receiver_keymap zym_linux_xtest_output
                                                zym_linux_uinput_output zym_linux_wayland_output
                                                zym_linux_mutter_keyboard zym_linux_kwin_keyboard
                                                zym_linux_portal_keyboard
                                                PkgConfig::XKBCOMMON)
zym_warnings(zym_linux_keyboard)

# Knowing that the screen is locked (logind, the screensavers), over sd-bus.
add_library(zym_linux_session STATIC session/lock_watch.cpp session/lock_witnesses.cpp
                                     session/screen_saver.cpp)
target_link_libraries(zym_linux_session PUBLIC zym_platform PRIVATE PkgConfig::LIBSYSTEMD)
zym_warnings(zym_linux_session)

# The command line and the faults of the start, apart from main() for their
# tests. zym_app (app/) is added after this folder; target names are resolved
# once the whole tree is read.
add_library(zym_linux_command_line STATIC command_line.cpp keyboard_fault.cpp)
target_link_libraries(zym_linux_command_line PUBLIC zym_app zym_linux_keyboard)
zym_warnings(zym_linux_command_line)

# The window and the program stay out of the sanitizer builds: no unit test
# runs them (the end-to-end cases of the plain build do), and under
# ThreadSanitizer an uninstrumented Qt would report its own threads' work.
if(ZYM_SANITIZE)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
add_library(zym_linux_application STATIC
  application/ansi_text.cpp
  application/bevel_panel.cpp
  application/desktop_check.cpp
  application/form_style.cpp
  application/main_form.cpp
  application/qt_application.cpp
  application/settings_dialog_qt.cpp
  application/x11_icon_name.cpp)
target_link_libraries(zym_linux_application PUBLIC zym_platform zym_linux_x11 Qt6::Widgets X11::X11
                                                   PkgConfig::WAYLAND_CLIENT
                                            PRIVATE PkgConfig::XCB)
qt_add_resources(zym_linux_application "zym_icon"
  PREFIX "/"
  BASE "${PROJECT_SOURCE_DIR}/resources"
  FILES "${PROJECT_SOURCE_DIR}/resources/zym-usb.png")
zym_warnings(zym_linux_application)

# The program.
add_executable(zym-usb main.cpp)
target_compile_definitions(zym-usb PRIVATE ZYM_VERSION="${PROJECT_VERSION}")
target_link_libraries(zym-usb PRIVATE zym_app zym_linux_command_line zym_linux_driver zym_linux_log zym_linux_settings zym_linux_keyboard zym_linux_wayland_keyboard
                                      zym_linux_application zym_linux_session zym_linux_reading_lock)
set_target_properties(zym-usb PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
zym_warnings(zym-usb)

install(TARGETS zym-usb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The menu entry is named by the application id (platform/linux/application_id.h
# says the same), which the desktop portal's registry and GNOME match with
# the window's app_id. It names the installed program by its absolute path, and asks
# for KWin's fake input: KWin grants it only to the program that an installed
# .desktop file's Exec names so. The prefix is the installation's own
# (cmake --install --prefix, cpack's /usr), known only when it runs; each
# installation writes its own copy, as the package test and the KWin tests
# install at the same time.
foreach(_zym_dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_zym_dir}}")
    set(_zym_${_zym_dir} "${CMAKE_INSTALL_${_zym_dir}}")
  else()
    set(_zym_${_zym_dir} "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${_zym_dir}}")
  endif()
endforeach()
install(CODE "
  set(ZYM_EXEC \"${_zym_BINDIR}/zym-usb\")
  string(MD5 _zym_key \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
  set(_zym_entry \"${CMAKE_CURRENT_BINARY_DIR}/desktop-entries/\${_zym_key}/${ZYM_APPLICATION_ID}.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/zym-usb.desktop.in\" \"\${_zym_entry}\" @ONLY)
  file(INSTALL DESTINATION \"${_zym_DATADIR}/applications\" TYPE FILE FILES \"\${_zym_entry}\")")
# Its icon, in every size, is installed with the other files of packaging/.
