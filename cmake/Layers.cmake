# Include roots that enforce the layering. Every library sees only the headers of its own folders
# and, through target_link_libraries, those of the libraries below it: each library gets a folder
# build/include/<library> holding symlinks to its own source folders, and that folder is its only
# include path into src/. A header of a layer above is simply not on the path, so an upward
# include fails to compile. The spelling of includes stays "engine/core/X.h", "game/board/Y.h".

# quillory_include_root(<target> <scope> <path>...): exposes src/<path> (for example "engine" or
# "game/board") to <target> under the same name. A path may name one header instead of a folder,
# for the interfaces a library below owns in a folder whose other files belong to a library above
# (online/billing/IPlatformBilling.h). <scope> is PUBLIC, or INTERFACE for a library without
# sources.
function(quillory_include_root target scope)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(path IN LISTS ARGN)
        set(link ${root}/${path})
        set(source ${CMAKE_SOURCE_DIR}/src/${path})
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "${target}: no source folder or header src/${path}")
        endif()
        get_filename_component(parent ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(IS_SYMLINK ${link})
            file(READ_SYMLINK ${link} current)
            if(NOT current STREQUAL source)
                file(REMOVE ${link})
            endif()
        endif()
        if(NOT IS_SYMLINK ${link})
            file(CREATE_LINK ${source} ${link} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
