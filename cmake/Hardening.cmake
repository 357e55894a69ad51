# Hardening of every Windows binary the project links (the product's three and the
# test programs alike), with nothing beside them at run time:
# - the stack protector (-fstack-protector-strong), its guard and failure handlers
#   from win32/stack_guard.cpp, linked as an object into every program and DLL, so
#   that the linker never takes libssp's ssp.o (whose start-up code loads the
#   crypto DLLs by name) nor needs libssp-0.dll;
# - _FORTIFY_SOURCE=2: mingw-w64's headers check the copies whose buffer sizes the
#   compiler knows, in line or through libssp.a's __memcpy_chk and siblings; it
#   takes effect with optimisation only (the headers test __OPTIMIZE__);
# - ASLR (dynamic base; high-entropy addresses on 64-bit), DEP (NX compatible) and,
#   for programs, terminal-server awareness. GNU ld keeps the relocations of a
#   dynamic-base 32-bit program. Large-address awareness stays with
#   pbo_large_address_aware (LargeAddressAware.cmake).
# tools/check-binaries.sh checks all of it in the built files.
if(NOT WIN32)
  return()
endif()

add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2)
# The same flag at link time makes the compiler driver add libssp.a (static, as the
# whole link is) after everything else, for the fortified functions only.
add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()

# pbo_harden_binaries(DIR): gives every program and DLL defined under DIR the stack
# guard object, and every program terminal-server awareness. Called once from the
# top folder, after every target is defined. A target whose property
# PBO_STOCK_STACK_GUARD is true keeps the toolchain's own guard (a test's control).
function(pbo_harden_binaries dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(stock ${target} PBO_STOCK_STACK_GUARD)
    if(NOT stock)
      target_link_libraries(${target} PRIVATE win32_stack_guard)
    endif()
    if(type STREQUAL EXECUTABLE)
      target_link_options(${target} PRIVATE -Wl,--tsaware)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    pbo_harden_binaries(${subdir})
  endforeach()
endfunction()
