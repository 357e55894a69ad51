# The same sources give the same binaries in any folder, at any time: no build
# paths in the objects, no link time in the Windows programs' headers, and one
# source date for everything the build stamps with a time.

# SOURCE_DATE: seconds since 1970-01-01 UTC. SOURCE_DATE_EPOCH when set, else the
# time of the commit built, read when the build is configured.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SOURCE_DATE $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(
      COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0 OR SOURCE_DATE STREQUAL "")
    message(WARNING "no SOURCE_DATE_EPOCH and no commit: the build takes 2020-01-01 as its date")
    set(SOURCE_DATE 1577836800)
  endif()
endif()

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
