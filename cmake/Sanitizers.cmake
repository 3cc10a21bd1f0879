# Warnings for the program's own code, and the sanitizer variants.
function (klv_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

if (KLV_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -g)
    add_link_options (-fsanitize=address,undefined)
elseif (KLV_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options (-fsanitize=thread)
endif()
