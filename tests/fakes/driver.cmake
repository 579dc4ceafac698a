# The scripted driver: records every call, serves bytes from a script.
add_library(zym_fake_driver STATIC scripted_driver.cpp)
target_link_libraries(zym_fake_driver PUBLIC zym_platform)
zym_warnings(zym_fake_driver)
