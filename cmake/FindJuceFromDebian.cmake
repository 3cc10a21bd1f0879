# Debian's JUCE: unpacked from its packages into .deps/juce by
# scripts/install-deps.sh, without the headers of the modules this program
# never compiles, or installed (juce-modules-source). The unpacked tree comes
# first: every checkout then compiles JUCE from the same place relative to
# it, and ccache shares the objects between checkouts (CCACHE_BASEDIR). The
# unpacked CMake files name /usr; a copy in the build folder names the
# unpacked tree instead. The Windows build takes the installed package
# (cmake/mingw-w64-x86_64.cmake).
if (NOT CMAKE_CROSSCOMPILING)
    set (unpacked ${CMAKE_SOURCE_DIR}/.deps/juce)
    file (GLOB configDirs ${unpacked}/usr/lib/*/cmake/JUCE-7.*)
    if (configDirs)
        list (GET configDirs 0 configDir)
        get_filename_component (configName ${configDir} NAME)
        set (rebased ${CMAKE_BINARY_DIR}/juce-config/${configName})
        file (GLOB configFiles ${configDir}/*)
        foreach (file ${configFiles})
            get_filename_component (fileName ${file} NAME)
            if (fileName MATCHES "\\.cmake$")
                file (READ ${file} text)
                string (REPLACE "\"/usr/" "\"${unpacked}/usr/" text "${text}")
                set (old "")
                if (EXISTS ${rebased}/${fileName})
                    file (READ ${rebased}/${fileName} old)
                endif()
                if (NOT old STREQUAL text)
                    file (WRITE ${rebased}/${fileName} "${text}")
                endif()
            else()
                file (COPY ${file} DESTINATION ${rebased})
            endif()
        endforeach()
        find_package (JUCE 7.0.5 CONFIG QUIET PATHS ${rebased} NO_DEFAULT_PATH)
    endif()
endif()

if (NOT JUCE_FOUND)
    find_package (JUCE 7.0.5 CONFIG QUIET)
endif()

if (NOT JUCE_FOUND)
    message (FATAL_ERROR "JUCE 7.0.5 not found: run scripts/install-deps.sh")
endif()
