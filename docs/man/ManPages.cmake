# klv_install_man_page (NAME COMPONENT [EXCLUDE_FROM_ALL]): installs
# docs/man/NAME.1 as share/man/man1/NAME.1.gz in COMPONENT, compressed as
# Debian keeps manual pages (gzip -9n: no name or time stamp in it).
function (klv_install_man_page name component)
    set (source ${PROJECT_SOURCE_DIR}/docs/man/${name}.1)
    set (compressed ${CMAKE_BINARY_DIR}/man/${name}.1.gz)
    add_custom_command (OUTPUT ${compressed}
                        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                        COMMAND gzip -9nc ${source} > ${compressed}
                        DEPENDS ${source} VERBATIM)
    add_custom_target (man_${name} ALL DEPENDS ${compressed})
    install (FILES ${compressed} DESTINATION share/man/man1 COMPONENT ${component} ${ARGN})
endfunction()
