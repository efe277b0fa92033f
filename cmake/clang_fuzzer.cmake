# Whether clang can build a libFuzzer target here (with AddressSanitizer and UBSan): sets
# QUORVANE_CLANGXX and the cached QUORVANE_CLANG_FUZZER_WORKS. The fuzz targets are built with
# clang directly on their sources, whatever compiler builds the rest.
find_program(QUORVANE_CLANGXX NAMES clang++ clang++-14)
if(QUORVANE_CLANGXX AND NOT DEFINED QUORVANE_CLANG_FUZZER_WORKS)
    set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzzer-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
    execute_process(
        COMMAND ${QUORVANE_CLANGXX} -std=c++20 -fsanitize=fuzzer,address,undefined
                ${probe_dir}/probe.cpp -o ${probe_dir}/probe
        RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
        set(QUORVANE_CLANG_FUZZER_WORKS ON CACHE INTERNAL "clang can build libFuzzer targets")
    else()
        set(QUORVANE_CLANG_FUZZER_WORKS OFF CACHE INTERNAL "clang can build libFuzzer targets")
    endif()
endif()
