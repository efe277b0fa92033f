# quorvane_sound: the three sound cues on SDL2_mixer (sound.h), included from
# presentation/CMakeLists.txt.
find_package(SDL2 REQUIRED)
find_package(SDL2_mixer REQUIRED)

add_library(quorvane_sound STATIC "${CMAKE_CURRENT_LIST_DIR}/sound.cpp")
target_include_directories(quorvane_sound PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(quorvane_sound
    PUBLIC SDL2::SDL2
    PRIVATE SDL2_mixer::SDL2_mixer quorvane_assets)
target_compile_features(quorvane_sound PUBLIC cxx_std_20)
