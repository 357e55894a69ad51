# A 32-bit Windows program gets 4 GB of address space on 64-bit Windows, instead of
# 2 GB, when its header says it handles addresses above 2 GB: room for pbo's mapping
# of a large archive. The library needs no such room (it maps a bounded window of a
# file at a time) and carries no such mark: the program that loads it decides.
function(pbo_large_address_aware target)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  endif()
endfunction()
