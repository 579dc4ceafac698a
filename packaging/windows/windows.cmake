# The Windows files users download, made by the cross build on Debian: the
# installer zym-usb-VERSION-x64.msi (wixl, from msitools) and the program
# alone in zym-usb-VERSION-windows-x64.zip with its read-me in German and
# English. Both are part of the build when wixl is there; scripts/install-deps
# installs it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ZYM_WIXL wixl)
find_program(ZYM_MSIBUILD msibuild)

set(_zym_win_out "${PROJECT_BINARY_DIR}/packaging")
set(ZYM_MSI "${_zym_win_out}/zym-usb-${PROJECT_VERSION}-x64.msi")
set(ZYM_ZIP "${_zym_win_out}/zym-usb-${PROJECT_VERSION}-windows-x64.zip")
set(_zym_wxs "${CMAKE_CURRENT_LIST_DIR}/zym-usb.wxs")
set(_zym_icon_script "${PROJECT_SOURCE_DIR}/resources/make_icon.py")

# zym_msi(OUTPUT VERSION): the installer of this build's zym-usb.exe, as
# version VERSION (the tests build an older one to upgrade from). wixl finds
# the sources by name in its working directory, a folder of each output's
# own; the Start-menu entry's icon there has the sizes Windows shows it in
# (the program file keeps its one 16x16 image).
#
# msibuild then sets in the built package what wixl does not take: the
# autostart entry's condition (true on an uninstall too: a component whose
# condition is false then would stay behind), and the upgrade over the same
# version (another build of it) as over an older one.
set(_zym_autostart_condition
    "UPDATE `Component` SET `Condition` = 'AUTOSTART = \"1\" OR REMOVE ~= \"ALL\"' WHERE `Component` = 'Autostart'")
# Every version's installer has this upgrade code: it is what makes one
# replace another. Never change it.
set(ZYM_UPGRADE_CODE "E6AEB1FD-B727-40B5-96EC-661D6320C01A")
function(zym_msi output version)
  # Attributes is part of the Upgrade table's key: the row is made anew, with
  # 256 + 512, the minimum and the maximum included.
  set(same_version_upgrade
      "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'ZYM_OLDER_FOUND'"
      "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${ZYM_UPGRADE_CODE}}', '0.0.0', '${version}', 768, 'ZYM_OLDER_FOUND')")
  set(stage "${output}.stage")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zym-usb> "${stage}/zym-usb.exe"
    COMMAND Python3::Interpreter "${_zym_icon_script}" --ico "${stage}/zym-usb.ico"
    COMMAND ${CMAKE_COMMAND} -E chdir "${stage}"
            "${ZYM_WIXL}" -a x64 -D "Version=${version}" -D "UpgradeCode=${ZYM_UPGRADE_CODE}"
            -D "Manufacturer=${ZYM_MAINTAINER_NAME}" -D Exe=zym-usb.exe -D Icon=zym-usb.ico
            -o "${output}" "${_zym_wxs}"
    COMMAND "${ZYM_MSIBUILD}" "${output}" -q "${_zym_autostart_condition}"
    COMMAND "${ZYM_MSIBUILD}" "${output}" -q ${same_version_upgrade}
    DEPENDS zym-usb "${_zym_icon_script}" "${_zym_wxs}"
    COMMENT "Building the installer ${output}"
    VERBATIM)
endfunction()
zym_msi("${ZYM_MSI}" "${PROJECT_VERSION}")

add_custom_command(OUTPUT "${ZYM_ZIP}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${_zym_win_out}/zip"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_zym_win_out}/zip"
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zym-usb> "${CMAKE_CURRENT_LIST_DIR}/LIESMICH.txt"
          "${CMAKE_CURRENT_LIST_DIR}/README.txt" "${_zym_win_out}/zip"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${ZYM_ZIP}"
  COMMAND ${CMAKE_COMMAND} -E chdir "${_zym_win_out}/zip"
          ${CMAKE_COMMAND} -E tar cf "${ZYM_ZIP}" --format=zip --mtime=2000-01-01
          zym-usb.exe LIESMICH.txt README.txt
  DEPENDS zym-usb "${CMAKE_CURRENT_LIST_DIR}/LIESMICH.txt" "${CMAKE_CURRENT_LIST_DIR}/README.txt"
  COMMENT "Packing ${ZYM_ZIP}"
  VERBATIM)

if(ZYM_WIXL AND ZYM_MSIBUILD)
  add_custom_target(zym_windows_packages ALL DEPENDS "${ZYM_MSI}" "${ZYM_ZIP}")
else()
  message(STATUS "wixl or msibuild not found: no installer (scripts/install-deps installs msitools and wixl)")
  add_custom_target(zym_windows_packages ALL DEPENDS "${ZYM_ZIP}")
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/tests/e2e/installer ${PROJECT_BINARY_DIR}/tests/e2e/installer)
