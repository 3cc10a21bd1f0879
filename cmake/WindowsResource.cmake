# The Windows program's version resource (product name and version, from
# project()) and its icon.
if (NOT WIN32)
    return()
endif()

enable_language (RC)
set (KLV_ICON_FILE ${CMAKE_SOURCE_DIR}/resources/icons/klv-r4-updater.ico)
set (KLV_VERSION_COMMAS "")
foreach (part MAJOR MINOR PATCH TWEAK)
    set (number 0)
    if (PROJECT_VERSION_${part})
        set (number ${PROJECT_VERSION_${part}})
    endif()
    list (APPEND KLV_VERSION_COMMAS ${number})
endforeach()
string (REPLACE ";" "," KLV_VERSION_COMMAS "${KLV_VERSION_COMMAS}")
configure_file (${CMAKE_SOURCE_DIR}/packaging/windows/KLVUpdateProgram.rc.in
                ${CMAKE_BINARY_DIR}/KLVUpdateProgram.rc @ONLY)
target_sources (KLVUpdateProgram PRIVATE ${CMAKE_BINARY_DIR}/KLVUpdateProgram.rc)
