# Compiler launcher, linker and sanitizer settings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
endif()

if(KVN_SANITIZE STREQUAL "thread")
    # The data-race checking form: ThreadSanitizer cannot share a build with
    # AddressSanitizer.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(KVN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for our own targets only; third-party headers come in as system
# includes and stay quiet.
set(KVN_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KVN_SANITIZE)
    # g++ 12 with the sanitizers reports false maybe-uninitialized warnings
    # inside the standard library (std::regex, std::function).
    list(APPEND KVN_WARNINGS -Wno-maybe-uninitialized)
endif()
if(KVN_SANITIZE STREQUAL "thread")
    # asio's handler completions end in a std::atomic_thread_fence, which
    # ThreadSanitizer does not model; its scheduler's mutex orders them.
    # Its instrumentation sends g++ 12 down the same false bounds warnings
    # of inlined string copies as -O3 does (below): they stay warnings.
    list(APPEND KVN_WARNINGS -Wno-tsan -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
endif()
if(KVN_WERROR)
    list(APPEND KVN_WARNINGS -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # At -O3 g++ 12 follows std::string and std::vector copies inlined into
        # our code down paths it cannot rule out and reports bounds beyond any
        # object; they stay warnings so a Release build still completes.
        foreach(kind stringop-overflow stringop-overread array-bounds restrict)
            list(APPEND KVN_WARNINGS $<$<CONFIG:Release>:-Wno-error=${kind}>)
        endforeach()
    endif()
endif()
