# Every dependency comes from a Debian 12 package (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(glm REQUIRED)
# The online layer: libcurl (multi interface) for HTTP, OpenSSL for hashes and sealed credentials.
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

# stb ships as headers only; its implementations are compiled once in the engine.
find_path(STB_INCLUDE_DIR stb/stb_truetype.h REQUIRED)
add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE ${STB_INCLUDE_DIR}/stb)

if(QUILLORY_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(QUILLORY_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
