# The fake log: keeps the lines it is given, at a fixed local time, and fails when told.
add_library(zym_fake_log STATIC fake_log_file.cpp)
target_link_libraries(zym_fake_log PUBLIC zym_platform)
zym_warnings(zym_fake_log)
