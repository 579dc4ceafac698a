# The recording keyboard with its US and German layouts, and the discarding one for benchmarks.
add_library(zym_fake_keyboard STATIC
  ansi_text.cpp recording_keyboard.cpp received_text.cpp us_layout.cpp de_layout.cpp)
target_link_libraries(zym_fake_keyboard PUBLIC zym_platform)
zym_warnings(zym_fake_keyboard)
