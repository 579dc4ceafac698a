# The Linux driver backends: the kernel's serial tty, found by its USB product
# string in sysfs, and FTDI's own libftd2xx.so when the loader finds it.
add_library(zym_linux_driver STATIC
  driver/driver_choice.cpp
  driver/failure_detail.cpp
  driver/ftd2xx_library.cpp
  driver/port_holder.cpp
  driver/tty_driver.cpp
  driver/tty_search.cpp
  driver/tty_settings.cpp)
target_link_libraries(zym_linux_driver PUBLIC zym_platform ${CMAKE_DL_LIBS})
zym_warnings(zym_linux_driver)

# The log of readings (--log FILE): an appended file and the local time.
add_library(zym_linux_log STATIC log/posix_log_file.cpp)
target_link_libraries(zym_linux_log PUBLIC zym_platform)
zym_warnings(zym_linux_log)

# The saved settings and the autostart entry, in the XDG config folder.
add_library(zym_linux_settings STATIC settings/xdg_settings_store.cpp)
target_link_libraries(zym_linux_settings PUBLIC zym_platform)
zym_warnings(zym_linux_settings)

# The lock across processes that keeps one reading's keys together.
add_library(zym_linux_reading_lock STATIC typing/reading_lock_file.cpp)
target_link_libraries(zym_linux_reading_lock PUBLIC zym_platform)
zym_warnings(zym_linux_reading_lock)
