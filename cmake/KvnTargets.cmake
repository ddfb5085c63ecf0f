# Helpers that give every subsystem folder the same shape.
#
#   kvn_library(<folder> [DEPS <targets>...])
#       a static library kvn_<folder> from the folder's *.cpp files; src/ is
#       the include root, so headers are included as "<folder>/<file>.h".
#   kvn_tests(<folder> [DEPS <targets>...] [RESOURCE_LOCK <name>])
#       one Google Test executable <folder>_tests from tests/<folder>/*.cpp,
#       registered with ctest test by test. Tests that share a RESOURCE_LOCK
#       (e.g. "x11-display" for tests that map windows and send input) never
#       run at the same time.
#   kvn_bench(<folder> [DEPS <targets>...])
#       one Google Benchmark executable <folder>_bench from bench/<folder>/*.cpp.

set(KVN_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(KVN_PCH ${CMAKE_SOURCE_DIR}/cmake/pch.h)

function(kvn_common target)
    target_compile_options(${target} PRIVATE ${KVN_WARNINGS})
    target_precompile_headers(${target} PRIVATE ${KVN_PCH})
endfunction()

function(kvn_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(kvn_${folder} STATIC ${sources})
    target_include_directories(kvn_${folder} PUBLIC ${KVN_SOURCE_ROOT})
    target_link_libraries(kvn_${folder} PUBLIC fmt::fmt ${ARG_DEPS})
    kvn_common(kvn_${folder})
endfunction()

function(kvn_tests folder)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPS" ${ARGN})
    set(lock)
    if(ARG_RESOURCE_LOCK)
        set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${folder}_tests ${sources})
    target_include_directories(${folder}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${folder}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    kvn_common(${folder}_tests)
    gtest_discover_tests(${folder}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30
        PROPERTIES TIMEOUT 120 ${lock})
endfunction()

function(kvn_bench folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${folder}_bench ${sources})
    target_link_libraries(${folder}_bench PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
    kvn_common(${folder}_bench)
endfunction()

include(GoogleTest)
