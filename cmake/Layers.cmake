# Each library's include path holds its own headers only, spelled from the
# source root ("device/HidCtrl.h"): a folder of links in the build tree per
# target. A header of another layer is then found only through a library the
# target links, so an include across layers that the link graph does not
# allow fails to build.
#
# klv_expose_headers (target scope path...): each path is a source folder
# (the headers directly in it, not in its sub-folders, which are libraries of
# their own) or one header.
function (klv_expose_headers target scope)
    set (root ${CMAKE_BINARY_DIR}/include/${target})
    file (REMOVE_RECURSE ${root})
    foreach (path ${ARGN})
        if (IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${path})
            file (GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${path}/*.h)
            set (folder ${path})
        else()
            set (headers ${CMAKE_SOURCE_DIR}/${path})
            get_filename_component (folder ${path} DIRECTORY)
        endif()
        file (MAKE_DIRECTORY ${root}/${folder})
        foreach (header ${headers})
            get_filename_component (name ${header} NAME)
            file (CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
        endforeach()
    endforeach()
    target_include_directories (${target} ${scope} ${root})
endfunction()
