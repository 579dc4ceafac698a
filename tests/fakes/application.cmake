# The fake application: records what the program shows, runs synchronous calls on demand.
add_library(zym_fake_application STATIC fake_application.cpp)
target_link_libraries(zym_fake_application PUBLIC zym_platform)
zym_warnings(zym_fake_application)
