# tests of the sound cues
find_package(SDL2_mixer REQUIRED)
add_executable(quorvane_sound_tests sound_test.cpp)
target_link_libraries(quorvane_sound_tests
    PRIVATE quorvane_sound quorvane_assets SDL2_mixer::SDL2_mixer GTest::gtest_main)
# Each test runs in its own process: they set environment variables and open the mixer.
gtest_discover_tests(quorvane_sound_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
