# Helpers that give every subsystem folder the same shape.
#
#   kvn_library(<folder> [DEPS <targets>...])
#       a static library kvn_<folder> from the folder's *.cpp files; src/ is
#       the include root, so headers are included as "<folder>/<file>.h".
#   kvn_tests(<folder> [DEPS <targets>...] [RESOURCE_LOCK <name>] [EXCLUDE <files>...])
#       one Google Test executable <folder>_tests from tests/<folder>/*.cpp
#       (less the EXCLUDE files, which other targets build), registered with
#       ctest test by test. Tests that share a RESOURCE_LOCK (e.g.
#       "x11-display" for tests that map windows and send input) never run at
#       the same time.
#   kvn_bench(<folder> [DEPS <targets>...])
#       one Google Benchmark executable <folder>_bench from bench/<folder>/*.cpp.
#
# DEPS name only libraries of the layers below <folder> in KVN_SUBSYSTEMS
# (tests and benchmarks may also use <folder>'s own): anything else stops
# the configuration.

set(KVN_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(KVN_PCH ${CMAKE_SOURCE_DIR}/cmake/pch.h)

# One precompiled header serves every target: they all compile with the
# same options, and their own definitions never reach the standard or fmt
# headers. It is kvn_stdext's, the first library; -Winvalid-pch with
# -Werror stops a target whose options would not fit it.
function(kvn_common target)
    target_compile_options(${target} PRIVATE ${KVN_WARNINGS})
    if(TARGET kvn_stdext AND NOT target STREQUAL "kvn_stdext")
        target_precompile_headers(${target} REUSE_FROM kvn_stdext)
    else()
        target_precompile_headers(${target} PRIVATE ${KVN_PCH})
    endif()
endfunction()

# Stops configuring when a DEPS entry names a subsystem library that is not
# below <folder> in KVN_SUBSYSTEMS (or, with ALLOW_SELF, not <folder> itself).
function(kvn_check_layer_deps folder kind)
    cmake_parse_arguments(ARG "ALLOW_SELF" "" "DEPS" ${ARGN})
    list(FIND KVN_SUBSYSTEMS ${folder} height)
    if(height EQUAL -1)
        message(FATAL_ERROR "${kind} ${folder}: the folder is not listed in KVN_SUBSYSTEMS")
    endif()
    foreach(dep IN LISTS ARG_DEPS)
        if(NOT dep MATCHES "^kvn_(.+)$")
            continue()
        endif()
        set(layer ${CMAKE_MATCH_1})
        list(FIND KVN_SUBSYSTEMS ${layer} depHeight)
        if(depHeight EQUAL -1)
            continue()
        endif()
        if(depHeight GREATER height OR (depHeight EQUAL height AND NOT ARG_ALLOW_SELF))
            message(FATAL_ERROR "${kind} ${folder} (layer ${folder}) may not use ${dep} (layer ${layer}): "
                "a library uses only the layers before it in KVN_SUBSYSTEMS")
        endif()
    endforeach()
endfunction()

function(kvn_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    kvn_check_layer_deps(${folder} kvn_library DEPS ${ARG_DEPS})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(kvn_${folder} STATIC ${sources})
    target_include_directories(kvn_${folder} PUBLIC ${KVN_SOURCE_ROOT})
    target_link_libraries(kvn_${folder} PUBLIC fmt::fmt ${ARG_DEPS})
    kvn_common(kvn_${folder})
endfunction()

function(kvn_tests folder)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPS;EXCLUDE" ${ARGN})
    kvn_check_layer_deps(${folder} kvn_tests ALLOW_SELF DEPS ${ARG_DEPS})
    set(lock)
    if(ARG_RESOURCE_LOCK)
        set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_executable(${folder}_tests ${sources})
    target_include_directories(${folder}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${folder}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    kvn_common(${folder}_tests)
    # NO_PRETTY_VALUES: a parameterised test is named by its suite's name
    # generator alone; otherwise CMake appends the printed parameter (heap
    # addresses among them) to every name that has no numeric index.
    gtest_discover_tests(${folder}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30
        PROPERTIES TIMEOUT 120 ${lock})
endfunction()

function(kvn_bench folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    kvn_check_layer_deps(${folder} kvn_bench ALLOW_SELF DEPS ${ARG_DEPS})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${folder}_bench ${sources})
    target_include_directories(${folder}_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${folder}_bench PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
    kvn_common(${folder}_bench)
endfunction()

include(GoogleTest)
