# Fails when a headless source (the engine outside its sdl/, gles/, web/ and app/ backends and its
# SQLite store, the online layer outside its web/ files, the game) includes an SDL, GL, SQLite or
# Emscripten header. The include roots cannot
# catch these, because the system headers are on every compiler's path.
# Run as: cmake -DSOURCE_DIR=<checkout> -P CheckHeadlessIncludes.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/engine/*.h ${SOURCE_DIR}/src/engine/*.cpp
    ${SOURCE_DIR}/src/online/*.h ${SOURCE_DIR}/src/online/*.cpp
    ${SOURCE_DIR}/src/game/*.h ${SOURCE_DIR}/src/game/*.cpp)
set(offenders)
set(count 0)
foreach(f IN LISTS sources)
    file(RELATIVE_PATH rel_path ${SOURCE_DIR}/src ${f})
    if(rel_path MATCHES "/(sdl|gles|web)/" OR f MATCHES "/engine/app/" OR f MATCHES "/engine/storage/Sqlite[^/]*$")
        continue()
    endif()
    math(EXPR count "${count} + 1")
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL[^/]*\\.h|SDL2/|epoxy/|GL/|GLES[23]?/|sqlite3\\.h|emscripten)")
    if(hits)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        list(APPEND offenders "${rel}: ${hits}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "headless sources include platform headers:\n  ${text}")
endif()
message(STATUS "${count} headless sources checked, none includes SDL, GL, SQLite or Emscripten")
