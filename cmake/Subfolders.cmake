# Adds every sub-folder of the current folder that has a CMakeLists.txt: the
# tools, benchmarks and fuzz targets each live in a folder of their own.
function (klv_add_subfolders)
    file (GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach (dir ${subdirs})
        if (IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
            add_subdirectory (${dir})
        endif()
    endforeach()
endfunction()
