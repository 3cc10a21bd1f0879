# The Windows programs' version resource (product name, the release version
# and the copyright of the top CMakeLists.txt) and their icon.
if (NOT WIN32)
    return()
endif()

enable_language (RC)
set (KLV_ICON_FILE ${CMAKE_SOURCE_DIR}/resources/icons/klv-r4-updater.ico)
set (KLV_VERSION_COMMAS ${KLV_RELEASE_VERSION_MAJOR},${KLV_RELEASE_VERSION_MINOR},${KLV_RELEASE_VERSION_PATCH},0)
# Both programs carry it; the demo's product name says it is the demo.
foreach (flavour "KLVUpdateProgram;KLV-R4 Updater" "KLVUpdateProgramDemo;KLV-R4 Updater Demo")
    list (GET flavour 0 target)
    list (GET flavour 1 KLV_PRODUCT_NAME)
    configure_file (${CMAKE_SOURCE_DIR}/packaging/windows/KLVUpdateProgram.rc.in
                    ${CMAKE_BINARY_DIR}/${target}.rc @ONLY)
    target_sources (${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}.rc)
endforeach()
