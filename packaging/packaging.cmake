# What the installation adds beside the program on Linux, and the Debian
# package (cpack -G DEB): udev rules that give the user at the seat the cable's
# tty and /dev/uinput, and uinput loaded at boot.
include(GNUInstallDirs)

# lib/, not CMAKE_INSTALL_LIBDIR: udev and systemd read these under
# /usr/lib and /usr/local/lib, never under a multiarch directory.
set(ZYM_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rules go")
set(ZYM_MODULES_LOAD_DIR "lib/modules-load.d" CACHE STRING "Where modules-load.d entries go")

install(FILES "${CMAKE_CURRENT_LIST_DIR}/udev/70-zym-usb.rules" DESTINATION ${ZYM_UDEV_RULES_DIR})
install(FILES "${CMAKE_CURRENT_LIST_DIR}/modules-load.d/zym-usb.conf"
        DESTINATION ${ZYM_MODULES_LOAD_DIR})

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zym-usb")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "zym-usb developers <zym-usb@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard wedge for the ZYM measuring instrument")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the readings of a ZYM instrument from its USB serial cable and types each one, \
followed by Enter, into the focused application.")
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
