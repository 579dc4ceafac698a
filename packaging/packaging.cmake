# What the installation adds beside the program on Linux, and the Debian
# package (cpack -G DEB): udev rules that give the user at the seat the cable's
# tty and /dev/uinput, uinput loaded at boot, the icons, the manual page, and
# the copyright and changelog.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# lib/, not CMAKE_INSTALL_LIBDIR: udev and systemd read these under
# /usr/lib and /usr/local/lib, never under a multiarch directory.
set(ZYM_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rules go")
set(ZYM_MODULES_LOAD_DIR "lib/modules-load.d" CACHE STRING "Where modules-load.d entries go")

install(FILES "${CMAKE_CURRENT_LIST_DIR}/udev/70-zym-usb.rules" DESTINATION ${ZYM_UDEV_RULES_DIR})
install(FILES "${CMAKE_CURRENT_LIST_DIR}/modules-load.d/zym-usb.conf"
        DESTINATION ${ZYM_MODULES_LOAD_DIR})

set(_zym_out "${PROJECT_BINARY_DIR}/packaging")
set(_zym_changelog "${CMAKE_CURRENT_LIST_DIR}/debian/changelog")

# A release without its changelog entry would ship last release's notes.
file(STRINGS "${_zym_changelog}" _zym_latest LIMIT_COUNT 1)
if(NOT _zym_latest MATCHES "^zym-usb \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${_zym_latest}\": "
                      "add an entry for version ${PROJECT_VERSION} at its top")
endif()

# The icon in every size the icon theme looks for, and scalable, drawn by the
# same script as the window's 16x16 icon.
set(_zym_icon_script "${PROJECT_SOURCE_DIR}/resources/make_icon.py")
set(_zym_icons "")
foreach(_zym_size 16 22 24 32 48 64 128 256)
  list(APPEND _zym_icons "${_zym_out}/icons/${_zym_size}x${_zym_size}/apps/zym-usb.png")
endforeach()
list(APPEND _zym_icons "${_zym_out}/icons/scalable/apps/zym-usb.svg")
add_custom_command(OUTPUT ${_zym_icons}
  COMMAND Python3::Interpreter "${_zym_icon_script}" --hicolor "${_zym_out}/icons"
  DEPENDS "${_zym_icon_script}"
  COMMENT "Drawing the icons"
  VERBATIM)

# The manual page, from the program's own --help.
set(_zym_man "${_zym_out}/man/zym-usb.1.gz")
add_custom_command(OUTPUT "${_zym_man}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_zym_out}/man"
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/man/make_manpage.py"
          $<TARGET_FILE:zym-usb> "${PROJECT_DESCRIPTION}" "${_zym_changelog}" "${_zym_man}"
  DEPENDS zym-usb "${CMAKE_CURRENT_LIST_DIR}/man/make_manpage.py" "${_zym_changelog}"
  COMMENT "Writing the manual page zym-usb.1 from zym-usb --help"
  VERBATIM)

# Debian's changelog.gz: gzip -9 without name or time, so that the same
# changelog makes the same file.
set(_zym_changelog_gz "${_zym_out}/doc/changelog.gz")
add_custom_command(OUTPUT "${_zym_changelog_gz}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_zym_out}/doc"
  COMMAND Python3::Interpreter -c
          "import gzip,sys; open(sys.argv[2],'wb').write(gzip.compress(open(sys.argv[1],'rb').read(),9,mtime=0))"
          "${_zym_changelog}" "${_zym_changelog_gz}"
  DEPENDS "${_zym_changelog}"
  VERBATIM)

add_custom_target(zym_install_extras ALL DEPENDS ${_zym_icons} "${_zym_man}" "${_zym_changelog_gz}")

install(DIRECTORY "${_zym_out}/icons/" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES "${_zym_man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/copyright" "${_zym_changelog_gz}"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zym-usb)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zym-usb")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZYM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters, as Debian reads them.
set(CPACK_PACKAGE_DESCRIPTION
    "zym-usb reads the readings of a ZYM measuring instrument from its USB serial
cable (an FTDI chip, 4800 baud) and types each one, followed by Enter, into the
application that has the keyboard focus, such as a spreadsheet cell, as if it
had been typed by hand. It shows the latest value in a small window and in its
task-bar title. It types on X11 and on Wayland (wlroots compositors, GNOME,
KDE Plasma), in the desktop's keyboard layout.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zym-usb_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Qt, Xlib, XTest as dpkg-shlibdeps finds them
# Loaded at run time, so unseen by dpkg-shlibdeps: Qt's X11 platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/debian/postinst"
                                       "${CMAKE_CURRENT_LIST_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
