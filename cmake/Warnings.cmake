# Every target of the project compiles with the same warning set.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wshadow)

if(WIN32)
  # Windows programs carry their own runtime: no mingw DLLs needed at run time.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
