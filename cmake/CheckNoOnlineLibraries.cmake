# Fails when the executable EXE loads a library of the online layer's: libcurl, OpenSSL or the
# Java VM. Run as: cmake -DEXE=<executable> -P CheckNoOnlineLibraries.cmake
execute_process(COMMAND ldd ${EXE} OUTPUT_VARIABLE libraries RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${EXE} failed (${rc})")
endif()
string(REGEX MATCHALL "lib(curl|ssl|crypto|jvm)[^ \t\n]*" found "${libraries}")
if(found)
    list(JOIN found ", " text)
    message(FATAL_ERROR "${EXE} loads ${text}")
endif()
message(STATUS "${EXE} loads no libcurl, OpenSSL or Java VM")
