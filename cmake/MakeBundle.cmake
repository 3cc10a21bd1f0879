# Packs one portable folder as NAME.tar.gz in OUT: the files of FILES (split
# by "|") side by side, executables and libraries stripped, the update file
# named as the program looks for it. Refuses SAMPLE (the simulated
# controller's sample file) as the update file.
#
#   cmake -DNAME=... -DFILES=a|b -DOUT=... [-DSTRIP=strip] [-DSAMPLE=...] -P MakeBundle.cmake
string (REPLACE "|" ";" FILES "${FILES}")
set (stage ${OUT}/.stage)
set (dir ${stage}/${NAME})
file (REMOVE_RECURSE ${dir})
file (MAKE_DIRECTORY ${dir})

foreach (file ${FILES})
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
    if (magic STREQUAL "7f454c46" AND STRIP)
        execute_process (COMMAND ${STRIP} --strip-unneeded ${dir}/${name} RESULT_VARIABLE stripped)
        if (NOT stripped EQUAL 0)
            message (FATAL_ERROR "cannot strip ${dir}/${name}")
        endif()
    endif()
endforeach()

execute_process (COMMAND ${CMAKE_COMMAND} -E tar czf ${OUT}/${NAME}.tar.gz ${NAME}
                 WORKING_DIRECTORY ${stage} RESULT_VARIABLE packed)
if (NOT packed EQUAL 0)
    message (FATAL_ERROR "cannot pack ${OUT}/${NAME}.tar.gz")
endif()
file (REMOVE_RECURSE ${stage})
message (STATUS "Bundle: ${OUT}/${NAME}.tar.gz")
