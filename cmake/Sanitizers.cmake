# Warnings for the program's own code, and the sanitizer variants. With
# AddressSanitizer and UBSan only the program's code is instrumented; JUCE's
# library is the plain build's (see CMakeLists.txt).
function (klv_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

if (KLV_SANITIZE)
    # The instrumented code at -O1 with line tables (-g1), as the sanitizers'
    # manuals advise: a report names the same frames, inlined ones too, with
    # their lines, and the code compiles in about half the time it takes at
    # -O3 with full debug information. JUCE's recommended -O3 (which comes
    # after a target's own options) then reaches only the targets marked
    # KLV_JUCE_O3: JUCE's library where it is the plain build's.
    set_property (TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS
                  "$<$<AND:$<CONFIG:Release>,$<BOOL:$<TARGET_PROPERTY:KLV_JUCE_O3>>>:-O3>")
endif()

if (KLV_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -g1 -O1)
    add_link_options (-fsanitize=address,undefined)
    set_target_properties (juce_modules PROPERTIES KLV_JUCE_O3 ON)
    # JUCE opens libX11 at run time and closes it at the end, before
    # LeakSanitizer looks: what the library still holds through its own
    # globals then looks leaked, in frames without a name. Linked from the
    # start, the library stays loaded to the end, as in a plain process.
    add_link_options (LINKER:--push-state,--no-as-needed -lX11 LINKER:--pop-state)
elseif (KLV_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -g1 -O1)
    add_link_options (-fsanitize=thread)
    # ThreadSanitizer must see JUCE's own atomics (a thread's end, the message
    # queue) to know what happens before what: JUCE is instrumented too.
    target_compile_options (juce_modules PRIVATE -fsanitize=thread -fno-omit-frame-pointer -g1 -O1)
endif()
