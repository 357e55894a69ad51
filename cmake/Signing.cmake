# Authenticode signatures for the Windows binaries (osslsigncode, SHA-256), made
# only when the build is given a certificate:
#   cmake --preset win32 -DPBO_SIGN_PKCS12=FILE -DPBO_SIGN_PASSWORD_FILE=FILE
# Each binary is signed right after it is linked, so the codec library the patcher
# carries as a resource is the signed one, and the package sums the signed files.
# Signatures are reproducible: the signing time is the build's SOURCE_DATE
# (Reproducible.cmake) and no timestamp server is asked, so the same sources and
# certificate give the same bytes. The password is read by osslsigncode from its
# file (-readpass): it is on no command line and nowhere in the build tree.
set(PBO_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file (code-signing certificate and key) that signs the Windows binaries; empty: unsigned")
set(PBO_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the password of PBO_SIGN_PKCS12 (its first line)")

if(PBO_SIGN_PKCS12)
  if(NOT WIN32)
    message(FATAL_ERROR "PBO_SIGN_PKCS12: only the Windows builds have binaries to sign")
  endif()
  if(NOT EXISTS "${PBO_SIGN_PKCS12}")
    message(FATAL_ERROR "PBO_SIGN_PKCS12: no file ${PBO_SIGN_PKCS12}")
  endif()
  if(NOT PBO_SIGN_PASSWORD_FILE OR NOT EXISTS "${PBO_SIGN_PASSWORD_FILE}")
    message(FATAL_ERROR "PBO_SIGN_PASSWORD_FILE: the password of ${PBO_SIGN_PKCS12} must come from a file")
  endif()
  find_program(PBO_OSSLSIGNCODE osslsigncode REQUIRED)
  message(STATUS "Signing the Windows binaries with ${PBO_SIGN_PKCS12}")
endif()

# pbo_sign(TARGET): signs TARGET's file in place after each link (nothing when the
# build has no certificate).
function(pbo_sign target)
  if(NOT PBO_SIGN_PKCS12)
    return()
  endif()
  set(file $<TARGET_FILE:${target}>)
  # Another certificate in the same file links and signs again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PBO_SIGN_PKCS12})
  add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E rm -f ${file}.signed
      COMMAND ${PBO_OSSLSIGNCODE} sign -pkcs12 ${PBO_SIGN_PKCS12}
              -readpass ${PBO_SIGN_PASSWORD_FILE} -h sha256 -time ${SOURCE_DATE}
              -in ${file} -out ${file}.signed
      COMMAND ${CMAKE_COMMAND} -E rename ${file}.signed ${file}
      COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
      VERBATIM)
endfunction()
