# JUCE's modules compiled once, into one static library that the program's
# library, the app, the tests and the tools link.
add_library (juce_modules STATIC)

target_link_libraries (juce_modules
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Debian's JUCE decodes images and inflates with the system's libraries. For
# Windows they are the MinGW builds of scripts/install-windows-deps.sh; the
# Windows system libraries come with JUCE's modules (their mingwLibs).
if (WIN32)
    find_package (PNG REQUIRED)
    find_package (JPEG REQUIRED)
    find_package (ZLIB REQUIRED)
    target_link_libraries (juce_modules PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)
else()
    target_link_libraries (juce_modules PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
endif()

target_compile_definitions (juce_modules
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        # Tests pump the message loop with runDispatchLoopUntil.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# Consumers see the module headers and definitions, but do not compile the
# module sources again.
target_include_directories (juce_modules
    INTERFACE $<TARGET_PROPERTY:juce_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions (juce_modules
    INTERFACE $<TARGET_PROPERTY:juce_modules,COMPILE_DEFINITIONS>)
set_target_properties (juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN OFF
    C_VISIBILITY_PRESET default
    CXX_VISIBILITY_PRESET default)
