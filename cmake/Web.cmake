# The browser build (the `web` preset, Emscripten). Emscripten links nothing from the host, so the
# libraries come in two ways only:
# - header-only libraries from the host's Debian packages, through a folder that holds them alone
#   (the host's /usr/include itself would bring the host's C library in): nlohmann-json, GLM, fmt
#   and spdlog in their header-only modes, stb, and the JNI declarations (the Java interop compiles,
#   but the browser has no Java VM to start; see src/engine/java/web/);
# - Emscripten's own ports that ship inside its package (WebGL 2, html5.h); nothing is downloaded.
# What needs a compiled host library (libcurl, OpenSSL, SQLite, SDL2) stays out of this build; its
# web counterpart lives in a folder named web/ beside it.
set(QUILLORY_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${QUILLORY_WEB_INCLUDE})
set(_jni_root /usr/lib/jvm/java-17-openjdk-amd64/include)
foreach(pair
        "nlohmann=/usr/include/nlohmann" "glm=/usr/include/glm" "fmt=/usr/include/fmt"
        "spdlog=/usr/include/spdlog" "stb=/usr/include/stb"
        "jni.h=${_jni_root}/jni.h" "jni_md.h=${_jni_root}/linux/jni_md.h")
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 name)
    list(GET parts 1 source)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "web build: ${source} is missing (scripts/install-deps installs it)")
    endif()
    if(NOT EXISTS ${QUILLORY_WEB_INCLUDE}/${name})
        file(CREATE_LINK ${source} ${QUILLORY_WEB_INCLUDE}/${name} SYMBOLIC)
    endif()
endforeach()

add_library(quillory_web_headers INTERFACE)
# cmake/web-include: what the toolchain's standard library lacks (<coroutine>), ahead of it.
target_include_directories(quillory_web_headers SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-include
    ${QUILLORY_WEB_INCLUDE})
target_compile_definitions(quillory_web_headers INTERFACE FMT_HEADER_ONLY)
# The same target names the desktop build gets from find_package, so the CMake files of the tree
# read the same for both builds.
foreach(name nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog glm::glm)
    add_library(${name} INTERFACE IMPORTED)
    target_link_libraries(${name} INTERFACE quillory_web_headers)
endforeach()
add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE ${QUILLORY_WEB_INCLUDE}/stb)
# Libraries the web build does without: their users are the files left out of it (see above).
foreach(name Threads::Threads OpenSSL::Crypto OpenSSL::SSL CURL::libcurl SQLite::SQLite3)
    add_library(${name} INTERFACE IMPORTED)
endforeach()
add_library(quillory_jni_headers INTERFACE)
target_link_libraries(quillory_jni_headers INTERFACE quillory_web_headers)

# Exceptions are caught (the JSON reader and routines rely on it); the browser build has one thread.
# Its compiler (clang 14) warns that the experimental coroutine spelling will go; that is the one its
# standard library has (see cmake/web-include/coroutine).
string(APPEND CMAKE_CXX_FLAGS " -fexceptions -Wno-deprecated-experimental-coroutine")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -fexceptions")
