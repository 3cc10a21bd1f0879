# The update file a bundle carries: -DKLV_UPDATE_FILE=path/to/KLV-R4_UP.upd.
# Without one, bundles carry none and the program shows the update-file
# error. A given file is checked here, by the program's own checker compiled
# for the build machine: a file the program would refuse stops the configure
# step with the checker's reason.
set (KLV_UPDATE_FILE "" CACHE FILEPATH "Update file (KLV-R4_UP.upd) to put into the bundles")

if (NOT KLV_UPDATE_FILE)
    return()
endif()

get_filename_component (KLV_UPDATE_FILE "${KLV_UPDATE_FILE}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
if (NOT EXISTS "${KLV_UPDATE_FILE}" OR IS_DIRECTORY "${KLV_UPDATE_FILE}")
    message (FATAL_ERROR "KLV_UPDATE_FILE: ${KLV_UPDATE_FILE} is not a file")
endif()

# A changed file is checked again before it is packed.
set_property (DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KLV_UPDATE_FILE}")

# The checker, built once per build folder; cross builds compile it with the
# build machine's compiler.
set (checker ${CMAKE_BINARY_DIR}/update-file-checker/CheckUpdateFile)
set (checkerSources ${CMAKE_SOURCE_DIR}/cmake/checker/CheckUpdateFile.cpp
     ${CMAKE_SOURCE_DIR}/controller/updatefile/UpdateFileChecker.cpp ${CMAKE_SOURCE_DIR}/controller/updatefile/UpdateFileChecksum.cpp)
if (CMAKE_CROSSCOMPILING)
    find_program (KLV_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
    set (hostCxx ${KLV_HOST_CXX})
else()
    set (hostCxx ${CMAKE_CXX_COMPILER})
endif()

set (stale FALSE)
foreach (source ${checkerSources})
    if (NOT EXISTS ${checker} OR ${source} IS_NEWER_THAN ${checker})
        set (stale TRUE)
    endif()
endforeach()
if (stale)
    file (MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/update-file-checker)
    execute_process (COMMAND ${hostCxx} -std=c++17 -O1 -I${CMAKE_SOURCE_DIR} ${checkerSources} -o ${checker}
                     RESULT_VARIABLE built ERROR_VARIABLE buildErrors)
    if (NOT built EQUAL 0)
        message (FATAL_ERROR "Cannot build the update-file checker:\n${buildErrors}")
    endif()
endif()

execute_process (COMMAND ${checker} ${KLV_UPDATE_FILE} RESULT_VARIABLE usable OUTPUT_VARIABLE verdict
                 OUTPUT_STRIP_TRAILING_WHITESPACE)
if (NOT usable EQUAL 0)
    message (FATAL_ERROR "KLV_UPDATE_FILE ${KLV_UPDATE_FILE} is not an update file the program accepts: ${verdict}")
endif()
message (STATUS "Update file of the bundles: ${KLV_UPDATE_FILE} (${verdict})")
