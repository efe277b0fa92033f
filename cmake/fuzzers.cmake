# The fuzz targets (tests/fuzz) need clang's libFuzzer, while the rest may be built by another
# compiler: they come from an inner build of this same source tree, configured with clang and
# QUORVANE_FUZZERS=ON, in <build>/fuzzers. Included by tests/CMakeLists.txt; sets
# QUORVANE_FUZZ_DIR (where the fuzz executables are) when clang can build a fuzzer here, and
# leaves it empty when not (no clang, or no libFuzzer runtime).
set(QUORVANE_FUZZ_DIR "")
find_program(QUORVANE_CLANGXX NAMES clang++ clang++-14)
find_program(QUORVANE_CLANG NAMES clang clang-14)
if(QUORVANE_CLANGXX AND QUORVANE_CLANG AND NOT DEFINED QUORVANE_CLANG_FUZZER_WORKS)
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

if(QUORVANE_CLANG_FUZZER_WORKS)
    include(ExternalProject)
    set(QUORVANE_FUZZ_DIR ${PROJECT_BINARY_DIR}/fuzzers)
    set(fuzz_cache_args
        -DCMAKE_CXX_COMPILER:FILEPATH=${QUORVANE_CLANGXX}
        -DCMAKE_C_COMPILER:FILEPATH=${QUORVANE_CLANG}
        -DCMAKE_BUILD_TYPE:STRING=Debug
        -DQUORVANE_FUZZERS:BOOL=ON)
    foreach(launcher CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER)
        if(${launcher})
            list(APPEND fuzz_cache_args -D${launcher}:STRING=${${launcher}})
        endif()
    endforeach()
    # Built with the rest (its own build runs every time and rebuilds what changed); the
    # default target of the inner build is the fuzz targets alone.
    ExternalProject_Add(quorvane_fuzz_build
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${QUORVANE_FUZZ_DIR}
        PREFIX ${PROJECT_BINARY_DIR}/fuzzers-steps
        CMAKE_CACHE_ARGS ${fuzz_cache_args}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
else()
    message(STATUS "No clang with libFuzzer: the fuzzers are not built")
endif()
