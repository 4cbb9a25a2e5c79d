# Warning and sanitizer flags shared by every target of the project.
add_library(quillory_flags INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(_shadow -Wshadow=local)
else()
    # Clang (the fuzz build) has no -Wshadow=local; its closest is the shadowing of locals by locals.
    # The sources silence some GCC-only warnings around third-party headers by name.
    set(_shadow -Wshadow-uncaptured-local -Wno-unknown-warning-option)
endif()
target_compile_options(quillory_flags INTERFACE
    -Wall -Wextra -Wpedantic ${_shadow} -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 at -O2 without sanitizers reports null dereferences inside the frames it makes for
    # coroutines (every routine of the game) and a memcpy "overlap" inside std::string assignment,
    # none of them real; the sanitizer preset builds the same code at -O2 with both checks on and
    # stays silent, so the release build leaves these two out rather than print hundreds of false ones.
    target_compile_options(quillory_flags INTERFACE $<$<CONFIG:Release>:-Wno-null-dereference -Wno-restrict>)
endif()
if(QUILLORY_WERROR)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 reports false "maybe uninitialized", "restrict" and string-overflow findings inside
        # the standard library (std::regex, std::function, std::string) once optimisation and
        # sanitizers are on; they stay warnings, not errors.
        target_compile_options(quillory_flags INTERFACE -Werror -Wno-error=maybe-uninitialized
            -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=stringop-overread)
    else()
        target_compile_options(quillory_flags INTERFACE -Werror)
    endif()
endif()
if(QUILLORY_SANITIZE)
    target_compile_options(quillory_flags INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quillory_flags INTERFACE -fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Clang 14 cannot emit the function-type check in coroutine frames ("cannot represent a
        # difference across sections"); every other undefined-behaviour check stays on.
        target_compile_options(quillory_flags INTERFACE -fno-sanitize=function)
    endif()
endif()
