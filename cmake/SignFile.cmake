# Signs FILE (a Windows executable, library or installer) in place with the
# code-signing certificate that KLV_SIGN_CERT names in the environment (a
# .pfx file; its password in KLV_SIGN_PASSWORD, a timestamp server's URL in
# KLV_SIGN_TIMESTAMP if wanted), with osslsigncode. Without a certificate it
# signs nothing. Without FILE it says in one line whether the build signs.
#
#   cmake [-DFILE=...] -P SignFile.cmake
set (cert "$ENV{KLV_SIGN_CERT}")
if (NOT FILE)
    if (cert)
        message (STATUS "Signing the Windows programs, libraries and installers with ${cert}")
    else()
        message (STATUS "Not signing the Windows programs and installers: KLV_SIGN_CERT names no certificate")
    endif()
    return()
endif()
if (NOT cert)
    return()
endif()
if (NOT EXISTS "${cert}")
    message (FATAL_ERROR "KLV_SIGN_CERT: no certificate at ${cert}")
endif()
find_program (OSSLSIGNCODE osslsigncode)
if (NOT OSSLSIGNCODE)
    message (FATAL_ERROR "KLV_SIGN_CERT is set, but osslsigncode is not installed (apt-get install osslsigncode)")
endif()

# The password goes through a file of the signer's own, not the command line.
get_filename_component (folder "${FILE}" DIRECTORY)
string (RANDOM LENGTH 12 tag)
set (password "${folder}/.sign-${tag}")
file (WRITE "${password}" "")
file (CHMOD "${password}" PERMISSIONS OWNER_READ OWNER_WRITE)
file (APPEND "${password}" "$ENV{KLV_SIGN_PASSWORD}")
set (timestamp "")
if (DEFINED ENV{KLV_SIGN_TIMESTAMP} AND NOT "$ENV{KLV_SIGN_TIMESTAMP}" STREQUAL "")
    set (timestamp -ts "$ENV{KLV_SIGN_TIMESTAMP}")
endif()
execute_process (COMMAND ${OSSLSIGNCODE} sign -pkcs12 "${cert}" -readpass "${password}" -h sha256
                         -n "KLV-R4 Updater" ${timestamp} -in "${FILE}" -out "${FILE}.signed"
                 RESULT_VARIABLE signed OUTPUT_VARIABLE output ERROR_VARIABLE output)
file (REMOVE "${password}")
if (NOT signed EQUAL 0)
    file (REMOVE "${FILE}.signed")
    message (FATAL_ERROR "cannot sign ${FILE}: ${output}")
endif()
file (RENAME "${FILE}.signed" "${FILE}")
