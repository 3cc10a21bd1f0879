# What users get on Linux:
#   cmake --install build      the system layout below (the prefix is /usr
#                              unless given), the same as the Debian package
#   cmake --build build --target bundles
#                              build/packages/: the Debian packages and the
#                              portable .tar.gz folders, each for real
#                              controllers and as a demo
#
# System layout, for real controllers (component "program"):
#   lib/klv-r4-updater/        KLVUpdateProgram, libhidbridge.so, klvupd and
#                              KLV-R4_UP.upd: the program finds the bridge and
#                              the update file beside its real executable
#   bin/klv-r4-updater, bin/klvupd      links into that folder
#   lib/udev/rules.d/70-klv-r4.rules    access to the controller
#   share/applications, share/icons/hicolor, share/metainfo, share/doc
# The demo (component "demo", not installed unless asked for) is the same
# under klv-r4-updater-demo with the simulated bridge and the sample file.
#
# On Windows, `bundles` makes build-windows/packages/: a .zip of the folder
# and an NSIS installer (per user or per machine, Start-menu entry,
# uninstaller), each for real controllers and as a demo. The demo's sample
# file is build-windows/demo/KLV-R4_UP.upd, written by the build machine's
# klvupd (scripts/test-windows.sh does).
if (WIN32)
    set (KLV_SAMPLE_FILE ${CMAKE_BINARY_DIR}/demo/KLV-R4_UP.upd)
    set (KLV_PACKAGES_DIR ${CMAKE_BINARY_DIR}/packages)
    set (KLV_BUNDLE_SUFFIX ${KLV_RELEASE_VERSION}-windows-x64)
    set (KLV_BUNDLE_FILES ${CMAKE_BINARY_DIR}/install-files/bundle)
    find_program (KLV_MAKENSIS makensis)

    set (KLV_TITLE "KLV-R4 Updater")
    set (KLV_FIRMWARE_NOTE " to the firmware in KLV-R4_UP.upd")
    if (NOT KLV_UPDATE_FILE)
        set (KLV_FIRMWARE_NOTE " (this folder carries no update file: put KLV-R4_UP.upd beside the program)")
    endif()
    configure_file (${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${KLV_BUNDLE_FILES}/real/README.txt
                    @ONLY NEWLINE_STYLE WIN32)
    set (KLV_TITLE "KLV-R4 Updater Demo")
    configure_file (${CMAKE_SOURCE_DIR}/packaging/windows/README-demo.txt.in ${KLV_BUNDLE_FILES}/demo/README.txt
                    @ONLY NEWLINE_STYLE WIN32)

    # The program's licence and the notices of everything linked into it
    # statically: JUCE, and the MinGW libraries scripts/install-windows-deps.sh
    # built (libpng, libjpeg-turbo, hidapi) or took from Debian (zlib).
    set (licences ${KLV_BUNDLE_FILES}/LICENSES.txt)
    file (READ ${CMAKE_SOURCE_DIR}/LICENSE text)
    file (WRITE ${licences} "KLV-R4 Updater is free software under the GNU General Public License, version 3 or\n"
                            "later. It contains the libraries named below; their notices follow its licence.\n\n"
                            "${text}")
    foreach (part "JUCE=/usr/share/doc/juce-modules-source/copyright"
                  "libpng=${KLV_MINGW_PREFIX}/share/licenses/libpng.txt"
                  "libjpeg-turbo=${KLV_MINGW_PREFIX}/share/licenses/libjpeg-turbo.txt"
                  "zlib=${KLV_MINGW_PREFIX}/share/licenses/zlib.txt"
                  "hidapi (in hidbridge.dll)=${KLV_MINGW_PREFIX}/share/licenses/hidapi.txt")
        string (REGEX REPLACE "=.*" "" name "${part}")
        string (REGEX REPLACE "^[^=]*=" "" file "${part}")
        if (NOT EXISTS ${file})
            message (FATAL_ERROR "No licence file for ${name}: ${file} (run scripts/install-windows-deps.sh)")
        endif()
        file (READ ${file} text)
        file (APPEND ${licences} "\n\n==== ${name} ====\n\n${text}")
    endforeach()
    configure_file (${licences} ${licences} NEWLINE_STYLE WIN32)

    # klvupd.exe beside each bridge: the demo's loads only the simulated one.
    set (realFiles $<TARGET_FILE:KLVUpdateProgram> $<TARGET_FILE:hidbridge_hidapi> $<TARGET_FILE:klvupd>
         ${KLV_BUNDLE_FILES}/real/README.txt ${licences})
    if (KLV_UPDATE_FILE)
        list (APPEND realFiles ${KLV_UPDATE_FILE})
    endif()
    set (demoFiles $<TARGET_FILE:KLVUpdateProgramDemo> $<TARGET_FILE:hidbridge_sim> $<TARGET_FILE:klvupd_demo>
         ${KLV_SAMPLE_FILE}
         ${KLV_BUNDLE_FILES}/demo/README.txt ${licences})
    string (REPLACE ";" "|" realFiles "${realFiles}")
    string (REPLACE ";" "|" demoFiles "${demoFiles}")

    # The installer's licence page: the GPL with Windows line ends.
    configure_file (${CMAKE_SOURCE_DIR}/LICENSE ${KLV_BUNDLE_FILES}/LICENSE.txt NEWLINE_STYLE WIN32)
    set (nsis -DNSIS=${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi -DMAKENSIS=${KLV_MAKENSIS})
    set (defines "VERSION=${KLV_RELEASE_VERSION}|VERSION_QUAD=${KLV_RELEASE_VERSION}.0"
                 "VERSION_MAJOR=${KLV_RELEASE_VERSION_MAJOR}|VERSION_MINOR=${KLV_RELEASE_VERSION_MINOR}"
                 "PUBLISHER=KLV-R4 Updater developers|COPYRIGHT=${KLV_COPYRIGHT}"
                 "ICON=${CMAKE_SOURCE_DIR}/resources/icons/klv-r4-updater.ico|LICENSE=${KLV_BUNDLE_FILES}/LICENSE.txt")
    string (JOIN "|" defines ${defines})
    if (NOT KLV_MAKENSIS)
        message (STATUS "makensis not found: the Windows bundles are the .zip folders only")
        set (nsis "")
    endif()

    # Signed when the environment names a certificate (cmake/SignFile.cmake),
    # which the first command says in one line.
    set (sign ${CMAKE_SOURCE_DIR}/cmake/SignFile.cmake)
    add_custom_target (bundles
        COMMAND ${CMAKE_COMMAND} -P ${sign}
        COMMAND ${CMAKE_COMMAND} -DNAME=klv-r4-updater-${KLV_BUNDLE_SUFFIX} "-DFILES=${realFiles}" -DFORMAT=zip
                -DOUT=${KLV_PACKAGES_DIR} -DSTRIP=${CMAKE_STRIP} -DSAMPLE=${KLV_SAMPLE_FILE} -DSIGN=${sign}
                ${nsis} "-DNSIS_DEFINES=PRODUCT=KLV-R4 Updater|APP_NAME=KLVUpdateProgram|${defines}"
                -P ${CMAKE_SOURCE_DIR}/cmake/MakeBundle.cmake
        COMMAND ${CMAKE_COMMAND} -DNAME=klv-r4-updater-demo-${KLV_BUNDLE_SUFFIX} "-DFILES=${demoFiles}" -DFORMAT=zip
                -DOUT=${KLV_PACKAGES_DIR} -DSTRIP=${CMAKE_STRIP} -DSIGN=${sign}
                ${nsis} "-DNSIS_DEFINES=PRODUCT=KLV-R4 Updater Demo|APP_NAME=KLVUpdateProgramDemo|${defines}"
                -P ${CMAKE_SOURCE_DIR}/cmake/MakeBundle.cmake
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Bundles in ${KLV_PACKAGES_DIR}"
        VERBATIM)
    add_dependencies (bundles KLVUpdateProgram KLVUpdateProgramDemo hidbridge_hidapi hidbridge_sim klvupd klvupd_demo)
    return()
endif()

if (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set (CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
# cmake --install and cpack never build: the bundles target builds first.
set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set (KLV_PACKAGE klv-r4-updater)
set (KLV_MAINTAINER "KLV-R4 Updater developers <klv-r4-updater@users.noreply.invalid>")
set (KLV_SUMMARY "Updates the firmware of the KLV-R4 USB DJ controller")
# Dates from the version's commit, so two builds of one commit give the same
# packages: CMake's TIMESTAMP takes SOURCE_DATE_EPOCH when it is set.
if (NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process (COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                     OUTPUT_VARIABLE commitTime OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE noGit)
    if (noGit EQUAL 0 AND commitTime MATCHES "^[0-9]+$")
        set (ENV{SOURCE_DATE_EPOCH} ${commitTime})
    endif()
endif()
string (TIMESTAMP KLV_YEAR "%Y" UTC)
string (TIMESTAMP KLV_RELEASE_DATE "%Y-%m-%d" UTC)
string (TIMESTAMP KLV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set (KLV_SAMPLE_FILE ${CMAKE_BINARY_DIR}/demo/KLV-R4_UP.upd)
set (KLV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

# What the program needs at run time that dpkg-shlibdeps cannot see: JUCE
# opens the X11 libraries with dlopen, finds the font folders through
# fontconfig's configuration (/etc/fonts/fonts.conf), and draws the Latin and
# Cyrillic texts (the tables' "Arial") with Liberation Sans, the first face
# platform/linux/Fonts.cpp picks for it. The CJK faces are only recommended:
# without them those languages still draw with whatever face has the glyphs.
set (KLV_LOADED_PACKAGES libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 libxrender1)
set (KLV_FONT_PACKAGES fontconfig-config fonts-liberation)
set (KLV_CJK_FONT_PACKAGE fonts-noto-cjk)
# What the programs link, for the portable folders (the Debian packages get
# these from dpkg-shlibdeps): JUCE's FreeType, PNG, JPEG and zlib,
# fontconfig, which finds the first screen's font files, and hidapi for the
# device bridge of the program for real controllers.
set (KLV_LINKED_PACKAGES libfreetype6 libfontconfig1 libpng16-16 libjpeg62-turbo zlib1g)
set (KLV_BRIDGE_PACKAGES libhidapi-hidraw0)

include (${CMAKE_SOURCE_DIR}/docs/man/ManPages.cmake)

# One installed flavour: the program linked with `bridge` in lib/<package>,
# its links, menu entry, icon, metainfo and documents.
function (klv_install_flavour component package program bridge updateFile)
    cmake_parse_arguments (ARG "DEMO" "TITLE;APP_ID;EXTRA;WM_CLASS" "" ${ARGN})
    set (folder lib/${package})
    set (staged ${CMAKE_BINARY_DIR}/install-files/${package})
    set (KLV_TITLE "${ARG_TITLE}")
    set (KLV_APP_ID ${ARG_APP_ID})
    set (KLV_ICON ${ARG_APP_ID})
    set (KLV_WM_CLASS ${ARG_WM_CLASS}) # the program's application name, its X window class
    set (KLV_COMMAND ${package})
    set (KLV_PACKAGE ${package})
    set (KLV_DESCRIPTION_EXTRA "${ARG_EXTRA}")

    set (exclude "")
    if (ARG_DEMO)
        set (exclude EXCLUDE_FROM_ALL)
    endif()

    install (TARGETS ${program} RUNTIME DESTINATION ${folder} COMPONENT ${component} ${exclude})
    # The demo's klvupd loads only the simulated bridge beside it.
    set (tool klvupd)
    if (ARG_DEMO)
        set (tool klvupd_demo)
    endif()
    install (TARGETS ${tool} RUNTIME DESTINATION ${folder} COMPONENT ${component} ${exclude})
    # A private library: loaded by the program, not run.
    install (TARGETS ${bridge} LIBRARY DESTINATION ${folder}
             PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT ${component} ${exclude})
    if (updateFile)
        install (FILES ${updateFile} DESTINATION ${folder} RENAME KLV-R4_UP.upd
                 COMPONENT ${component} ${exclude})
    endif()

    file (MAKE_DIRECTORY ${staged}/bin)
    file (CREATE_LINK ../lib/${package}/KLVUpdateProgram ${staged}/bin/${package} SYMBOLIC)
    file (CREATE_LINK ../lib/${package}/klvupd ${staged}/bin/klvupd SYMBOLIC)
    set (links ${staged}/bin/${package})
    if (NOT ARG_DEMO)
        list (APPEND links ${staged}/bin/klvupd)
        install (FILES ${CMAKE_SOURCE_DIR}/platform/hidbridge/hidapi/70-klv-r4.rules
                 DESTINATION lib/udev/rules.d COMPONENT ${component})
    endif()
    install (FILES ${links} DESTINATION bin COMPONENT ${component} ${exclude})
    klv_install_man_page (${package} ${component} ${exclude})

    configure_file (${KLV_PACKAGING_DIR}/klv-r4-updater.desktop.in ${staged}/${ARG_APP_ID}.desktop @ONLY)
    configure_file (${KLV_PACKAGING_DIR}/klv-r4-updater.metainfo.xml.in ${staged}/${ARG_APP_ID}.metainfo.xml @ONLY)
    configure_file (${KLV_PACKAGING_DIR}/copyright.in ${staged}/copyright @ONLY)
    configure_file (${KLV_PACKAGING_DIR}/changelog.in ${staged}/changelog @ONLY)
    install (FILES ${staged}/${ARG_APP_ID}.desktop DESTINATION share/applications COMPONENT ${component} ${exclude})
    install (FILES ${staged}/${ARG_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT ${component} ${exclude})
    foreach (size 48 64 128 256)
        install (FILES ${CMAKE_SOURCE_DIR}/resources/icons/klv-r4-updater-${size}.png
                 DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${ARG_APP_ID}.png
                 COMPONENT ${component} ${exclude})
    endforeach()
    # Debian wants the changelog compressed, with no time stamp in it.
    install (FILES ${staged}/copyright DESTINATION share/doc/${package} COMPONENT ${component} ${exclude})
    execute_process (COMMAND gzip -9nc ${staged}/changelog OUTPUT_FILE ${staged}/changelog.gz)
    install (FILES ${staged}/changelog.gz DESTINATION share/doc/${package} RENAME changelog.gz
             COMPONENT ${component} ${exclude})
endfunction()

# The sample file of the simulated controller never lies in a bundle for real
# controllers: installing one with it fails.
if (KLV_UPDATE_FILE)
    install (CODE "
        execute_process (COMMAND \${CMAKE_COMMAND} -E compare_files \"${KLV_UPDATE_FILE}\" \"${KLV_SAMPLE_FILE}\"
                         RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
        if (differs EQUAL 0)
            message (FATAL_ERROR \"KLV_UPDATE_FILE is the simulated controller's sample file\")
        endif()" COMPONENT program)
endif()

klv_install_flavour (program klv-r4-updater KLVUpdateProgram hidbridge_hidapi "${KLV_UPDATE_FILE}"
    TITLE "KLV-R4 Updater" APP_ID org.klvr4.Updater WM_CLASS KLVUpdateProgram
    EXTRA "Needs the controller's udev access rule, which the package installs.")
klv_install_flavour (demo klv-r4-updater-demo KLVUpdateProgramDemo hidbridge_sim "${KLV_SAMPLE_FILE}" DEMO
    TITLE "KLV-R4 Updater Demo" APP_ID org.klvr4.Updater.Demo WM_CLASS KLVUpdateProgramDemo
    EXTRA "This is the demonstration: a simulated controller and a sample update file, to try the program without a controller.")

# The Debian packages, one per component.
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME ${KLV_PACKAGE})
set (CPACK_PACKAGE_VENDOR "KLV-R4 Updater developers")
set (CPACK_PACKAGE_CONTACT "${KLV_MAINTAINER}")
set (CPACK_PACKAGE_VERSION ${KLV_RELEASE_VERSION})
# Each package's first description line is its synopsis.
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set (CPACK_STRIP_FILES ON)
set (CPACK_COMPONENTS_ALL program demo)
set (CPACK_DEB_COMPONENT_INSTALL ON)
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION utils)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps adds the linked libraries to these.
list (JOIN KLV_LOADED_PACKAGES ", " loaded)
set (CPACK_DEBIAN_PACKAGE_DEPENDS "${loaded}, fontconfig-config, fonts-liberation | fonts-liberation2")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS ${KLV_CJK_FONT_PACKAGE})
# The program's libhidbridge.so is its own, found beside it.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/demo)
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set (CPACK_DEBIAN_PROGRAM_PACKAGE_NAME klv-r4-updater)
set (CPACK_DEBIAN_DEMO_PACKAGE_NAME klv-r4-updater-demo)
set (CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA ${KLV_PACKAGING_DIR}/postinst ${KLV_PACKAGING_DIR}/postrm)
set (CPACK_DEBIAN_PROGRAM_DESCRIPTION
     "${KLV_SUMMARY}\nPlug the KLV-R4 in, start the program, pick a language, compare the\ncontroller's firmware version with the one the program carries and press\nStart. Includes the controller's udev access rule and klvupd, which checks\nupdate files and shows the HID devices the program can reach.")
set (CPACK_DEBIAN_DEMO_DESCRIPTION
     "${KLV_SUMMARY} (demo)\nThe updater with a simulated controller and a sample update file, to try\nthe program without a controller. It never talks to a real device.")
include (CPack)

# The portable folders: everything beside the program, packed as .tar.gz.
set (KLV_BUNDLE_SUFFIX ${KLV_RELEASE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set (KLV_BUNDLE_FILES ${CMAKE_BINARY_DIR}/install-files/bundle)
set (KLV_TITLE "KLV-R4 Updater")
set (KLV_FIRMWARE_NOTE " to the firmware in KLV-R4_UP.upd")
if (NOT KLV_UPDATE_FILE)
    set (KLV_FIRMWARE_NOTE " (this folder carries no update file: put KLV-R4_UP.upd beside the program)")
endif()
set (KLV_CJK_FONTS ${KLV_CJK_FONT_PACKAGE})
list (JOIN KLV_LOADED_PACKAGES " " loaded)
list (JOIN KLV_LINKED_PACKAGES " " linked)
list (JOIN KLV_FONT_PACKAGES " " fonts)
list (JOIN KLV_BRIDGE_PACKAGES " " bridge)
set (KLV_BUNDLE_PACKAGES "${loaded} ${linked} ${bridge} ${fonts}")
configure_file (${KLV_PACKAGING_DIR}/README.txt.in ${KLV_BUNDLE_FILES}/real/README.txt @ONLY)
set (KLV_TITLE "KLV-R4 Updater Demo")
set (KLV_BUNDLE_PACKAGES "${loaded} ${linked} ${fonts}")
configure_file (${KLV_PACKAGING_DIR}/README-demo.txt.in ${KLV_BUNDLE_FILES}/demo/README.txt @ONLY)

set (realFiles $<TARGET_FILE:KLVUpdateProgram> $<TARGET_FILE:hidbridge_hidapi> $<TARGET_FILE:klvupd>
     ${CMAKE_SOURCE_DIR}/platform/hidbridge/hidapi/70-klv-r4.rules ${KLV_BUNDLE_FILES}/real/README.txt)
if (KLV_UPDATE_FILE)
    list (APPEND realFiles ${KLV_UPDATE_FILE})
endif()
set (demoFiles $<TARGET_FILE:KLVUpdateProgramDemo> $<TARGET_FILE:hidbridge_sim> $<TARGET_FILE:klvupd_demo>
     ${KLV_SAMPLE_FILE} ${KLV_BUNDLE_FILES}/demo/README.txt)
string (REPLACE ";" "|" realFiles "${realFiles}")
string (REPLACE ";" "|" demoFiles "${demoFiles}")

add_custom_target (bundles
    COMMAND ${CMAKE_COMMAND} -DNAME=klv-r4-updater-${KLV_BUNDLE_SUFFIX} "-DFILES=${realFiles}"
            -DOUT=${CPACK_PACKAGE_DIRECTORY} -DSTRIP=${CMAKE_STRIP} -DSAMPLE=${KLV_SAMPLE_FILE}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeBundle.cmake
    COMMAND ${CMAKE_COMMAND} -DNAME=klv-r4-updater-demo-${KLV_BUNDLE_SUFFIX} "-DFILES=${demoFiles}"
            -DOUT=${CPACK_PACKAGE_DIRECTORY} -DSTRIP=${CMAKE_STRIP}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeBundle.cmake
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Bundles in ${CPACK_PACKAGE_DIRECTORY}"
    VERBATIM)
add_dependencies (bundles KLVUpdateProgram KLVUpdateProgramDemo hidbridge_hidapi hidbridge_sim klvupd klvupd_demo klv_demo)
