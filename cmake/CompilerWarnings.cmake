# One place for warnings and sanitizers, applied per target.
function(orvanta_set_warnings target)
    if(MSVC)
        # Sources are UTF-8 (the menu labels hold U+2026).
        target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
        if(ORVANTA_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 reports inlined libstdc++ std::string code at -O2 as overlapping copies
        # (GCC bug 105651) and std::optional<std::string> members as maybe uninitialised
        # (GCC bug 105562); neither says anything about our code.
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
    endif()
    if(ORVANTA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(MSVC)
    # Every target, including those that do not take the warnings above.
    add_compile_options(/utf-8)
endif()

if(ORVANTA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
    if(NOT ORVANTA_SANITIZE_VPTR)
        # After -fsanitize=undefined, which would turn it back on.
        add_compile_options(-fno-sanitize=vptr)
    endif()
endif()

if(ORVANTA_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ORVANTA_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage for libFuzzer in every library; the fuzz targets add libFuzzer's own main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
