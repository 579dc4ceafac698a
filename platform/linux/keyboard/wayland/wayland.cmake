# The Wayland virtual keyboard output. The protocol's description is our own
# (Debian ships none); wayland-scanner turns it into the client's glue.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET GLOBAL xkbcommon)
find_program(ZYM_WAYLAND_SCANNER wayland-scanner REQUIRED)  # cached: the tests use it too

# Generates the client header and glue code of a protocol XML file into
# OUT_DIR; OUT_CODE gets both paths, to list among a target's sources (so that
# the header exists before anything that includes it is compiled).
function(zym_wayland_protocol XML OUT_DIR BASENAME OUT_CODE)
  file(MAKE_DIRECTORY "${OUT_DIR}")
  set(header "${OUT_DIR}/${BASENAME}_client.h")
  set(code "${OUT_DIR}/${BASENAME}_protocol.c")
  add_custom_command(OUTPUT "${header}"
                     COMMAND ${ZYM_WAYLAND_SCANNER} client-header "${XML}" "${header}"
                     DEPENDS "${XML}" VERBATIM)
  add_custom_command(OUTPUT "${code}"
                     COMMAND ${ZYM_WAYLAND_SCANNER} private-code "${XML}" "${code}"
                     DEPENDS "${XML}" "${header}" VERBATIM)
  set(${OUT_CODE} "${code}" "${header}" PARENT_SCOPE)
endfunction()

set(_zym_vk_dir "${CMAKE_CURRENT_BINARY_DIR}/wayland")
zym_wayland_protocol("${CMAKE_CURRENT_SOURCE_DIR}/keyboard/wayland/virtual_keyboard_v1.xml"
                     "${_zym_vk_dir}" virtual_keyboard_v1 _zym_vk_code)

# Compiling keymaps and the layout engine over them are here, at the bottom,
# for every output and the choice.
add_library(zym_linux_wayland_keyboard STATIC
  keyboard/fixed_keys.cpp
  keyboard/keymaps.cpp
  keyboard/layout_engine.cpp
  keyboard/wayland/character_keys.cpp
  keyboard/wayland/compositor_keymap.cpp
  keyboard/wayland/display_pump.cpp
  keyboard/wayland/hangup_watch.cpp
  keyboard/wayland/keymap_listener.cpp
  keyboard/wayland/virtual_keyboard.cpp
  keyboard/wayland/wayland_session.cpp
  "${_zym_vk_code}")
target_include_directories(zym_linux_wayland_keyboard PRIVATE "${_zym_vk_dir}")
target_link_libraries(zym_linux_wayland_keyboard
  PUBLIC zym_platform PkgConfig::XKBCOMMON
  PRIVATE PkgConfig::WAYLAND_CLIENT Threads::Threads)
zym_warnings(zym_linux_wayland_keyboard)

# The virtual keyboard's open, for the table: a library of its own, since it
# builds on what the outputs' opens share, which builds on the connection.
add_library(zym_linux_wayland_output STATIC keyboard/wayland/wayland_open.cpp)
target_link_libraries(zym_linux_wayland_output PUBLIC zym_platform zym_linux_output_context
                                               PRIVATE zym_linux_wayland_keyboard)
zym_warnings(zym_linux_wayland_output)
