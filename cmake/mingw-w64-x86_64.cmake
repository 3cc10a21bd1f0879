# Cross-building the Windows program on Debian with MinGW-w64 (the posix
# thread variant: JUCE uses std::mutex and std::thread). Tests run under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# KLV_MINGW_PREFIX holds the MinGW libpng, libjpeg and GoogleTest that
# scripts/install-windows-deps.sh builds; JUCE itself is Debian's, whose
# CMake config is named directly because the find root below excludes /usr.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (KLV_MINGW_TRIPLE x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${KLV_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${KLV_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${KLV_MINGW_TRIPLE}-windres)

if (NOT KLV_MINGW_PREFIX)
    set (KLV_MINGW_PREFIX /opt/klv-mingw)
endif()
set (KLV_MINGW_PREFIX ${KLV_MINGW_PREFIX} CACHE PATH "MinGW libraries built by scripts/install-windows-deps.sh")

set (CMAKE_FIND_ROOT_PATH /usr/${KLV_MINGW_TRIPLE} ${KLV_MINGW_PREFIX})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if (NOT JUCE_DIR)
    file (GLOB KLV_JUCE_CONFIG_DIRS /usr/lib/*/cmake/JUCE-7.* /usr/lib/cmake/JUCE-7.*)
    if (KLV_JUCE_CONFIG_DIRS)
        list (GET KLV_JUCE_CONFIG_DIRS 0 KLV_JUCE_CONFIG_DIR)
        set (JUCE_DIR ${KLV_JUCE_CONFIG_DIR} CACHE PATH "Debian's JUCE CMake config")
    endif()
endif()

# One self-contained executable: no MinGW runtime DLLs beside it.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the Windows executables under Wine, through a
# script that says how a failing one ended.
find_program (KLV_WINE NAMES wine wine64)
if (KLV_WINE)
    set (CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run_under_wine.sh ${KLV_WINE})
endif()

# zlib is Debian's libz-mingw-w64-dev, which has an import library too.
set (ZLIB_USE_STATIC_LIBS ON)
