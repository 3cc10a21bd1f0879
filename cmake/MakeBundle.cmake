# Packs one portable folder as NAME.tar.gz in OUT (NAME.zip with
# FORMAT=zip): the files of FILES (split by "|") side by side, executables and
# libraries stripped, the update file named as the program looks for it.
# Refuses SAMPLE (the simulated controller's sample file) as the update file.
# With NSIS (an .nsi file) it also builds the installer of that same folder,
# NAME-setup.exe, passing NSIS_DEFINES (split by "|") to makensis. With
# SIGN (cmake/SignFile.cmake) the Windows executables and libraries, the
# installer and its uninstaller are signed when the environment names a
# certificate.
#
#   cmake -DNAME=... -DFILES=a|b -DOUT=... [-DFORMAT=zip] [-DSTRIP=strip] [-DSAMPLE=...]
#         [-DNSIS=... -DMAKENSIS=makensis -DNSIS_DEFINES=A=1|B=2] [-DSIGN=...] -P MakeBundle.cmake
string (REPLACE "|" ";" FILES "${FILES}")
set (stage ${OUT}/.stage)
set (dir ${stage}/${NAME})
file (REMOVE_RECURSE ${dir})
file (MAKE_DIRECTORY ${dir})

foreach (file ${FILES})
    if (NOT EXISTS ${file})
        message (FATAL_ERROR "${NAME}: ${file} is missing")
    endif()
    get_filename_component (name ${file} NAME)
    if (name MATCHES "\\.upd$")
        if (SAMPLE AND EXISTS ${SAMPLE})
            execute_process (COMMAND ${CMAKE_COMMAND} -E compare_files ${file} ${SAMPLE} RESULT_VARIABLE differs)
            if (differs EQUAL 0)
                message (FATAL_ERROR "${NAME}: the update file is the simulated controller's sample file")
            endif()
        endif()
        set (name KLV-R4_UP.upd)
    endif()
    file (COPY ${file} DESTINATION ${stage}/copy)
    get_filename_component (copied ${file} NAME)
    file (RENAME ${stage}/copy/${copied} ${dir}/${name})

    file (READ ${dir}/${name} magic LIMIT 4 HEX)
    # ELF or PE (MZ) files
    if ((magic STREQUAL "7f454c46" OR magic MATCHES "^4d5a") AND STRIP)
        execute_process (COMMAND ${STRIP} --strip-unneeded ${dir}/${name} RESULT_VARIABLE stripped)
        if (NOT stripped EQUAL 0)
            message (FATAL_ERROR "cannot strip ${dir}/${name}")
        endif()
    endif()
    if (magic MATCHES "^4d5a" AND SIGN)
        execute_process (COMMAND ${CMAKE_COMMAND} -DFILE=${dir}/${name} -P ${SIGN} RESULT_VARIABLE signed)
        if (NOT signed EQUAL 0)
            message (FATAL_ERROR "cannot sign ${dir}/${name}")
        endif()
    endif()
endforeach()

if (FORMAT STREQUAL "zip")
    set (archive ${OUT}/${NAME}.zip)
    set (tarFlags cf ${archive} --format=zip)
else()
    set (archive ${OUT}/${NAME}.tar.gz)
    set (tarFlags czf ${archive})
endif()
file (REMOVE ${archive})
execute_process (COMMAND ${CMAKE_COMMAND} -E tar ${tarFlags} ${NAME}
                 WORKING_DIRECTORY ${stage} RESULT_VARIABLE packed)
if (NOT packed EQUAL 0)
    message (FATAL_ERROR "cannot pack ${archive}")
endif()
message (STATUS "Bundle: ${archive}")

# The installer names each file it installs, so that its uninstaller removes
# those and nothing else, and checks each write and removal.
if (NSIS)
    file (GLOB installed RELATIVE ${dir} ${dir}/*)
    list (SORT installed)
    set (install "!macro KLV_INSTALL_FILES\n")
    set (uninstall "!macro KLV_UNINSTALL_FILES\n")
    foreach (name ${installed})
        string (APPEND install "    !insertmacro KLV_INSTALL_FILE \"${dir}/${name}\" \"${name}\"\n")
        string (APPEND uninstall "    !insertmacro KLV_REMOVE_FILE \"${name}\"\n")
    endforeach()
    file (WRITE ${stage}/files.nsh "${install}!macroend\n${uninstall}!macroend\n")

    set (defines "")
    string (REPLACE "|" ";" NSIS_DEFINES "${NSIS_DEFINES}")
    foreach (define ${NSIS_DEFINES})
        list (APPEND defines "-D${define}")
    endforeach()
    if (SIGN AND NOT "$ENV{KLV_SIGN_CERT}" STREQUAL "")
        list (APPEND defines "-DSIGN=\"${CMAKE_COMMAND}\" -DFILE=\"%1\" -P \"${SIGN}\"")
    endif()
    set (installer ${OUT}/${NAME}-setup.exe)
    file (REMOVE ${installer})
    execute_process (COMMAND ${MAKENSIS} -V2 -NOCD ${defines} -DFILES=${stage}/files.nsh
                             -DOUTFILE=${installer} ${NSIS}
                     WORKING_DIRECTORY ${stage} RESULT_VARIABLE built)
    if (NOT built EQUAL 0)
        message (FATAL_ERROR "makensis could not build ${installer}")
    endif()
    message (STATUS "Installer: ${installer}")
endif()
file (REMOVE_RECURSE ${stage})
