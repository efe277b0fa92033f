# quorvane_sound: the three sound cues on SDL2_mixer (sound.h), included from
# platform/CMakeLists.txt.
find_package(SDL2 REQUIRED)
find_package(SDL2_mixer REQUIRED)

add_library(quorvane_sound STATIC "${CMAKE_CURRENT_LIST_DIR}/sound.cpp")
target_link_libraries(quorvane_sound PUBLIC quorvane_source_root)
# SDL2_mixer's headers only: the library is loaded by the first preparation (sound.cpp).
get_target_property(QUORVANE_MIXER_INCLUDES SDL2_mixer::SDL2_mixer INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(quorvane_sound SYSTEM PRIVATE ${QUORVANE_MIXER_INCLUDES})
target_link_libraries(quorvane_sound
    PUBLIC SDL2::SDL2
    PUBLIC quorvane_text
    PRIVATE quorvane_assets)
target_compile_features(quorvane_sound PUBLIC cxx_std_20)
