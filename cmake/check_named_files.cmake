# Fails on a path a document names, in backquotes, that no file or folder of the tree has: a file
# moved or renamed leaves no stale pointer in it. Paths with a wildcard or a placeholder (*, <, N)
# and the build's own outputs are left alone.
#   cmake -DROOT=<tree> -DDOCUMENT=<file> -P check_named_files.cmake
file(READ "${DOCUMENT}" text)
string(REGEX MATCHALL "`[A-Za-z0-9_./-]+/[A-Za-z0-9_.-]+`" named "${text}")
set(missing)
foreach(quoted IN LISTS named)
  string(REGEX REPLACE "^`(.*)`$" "\\1" path "${quoted}")
  if(path MATCHES "^(/|build/|\\.\\./)" OR NOT path MATCHES "\\.[a-z]+$")
    continue()  # a system path, a built file, or a folder spelled without its slash
  endif()
  if(NOT EXISTS "${ROOT}/${path}")
    list(APPEND missing "${path}")
  endif()
endforeach()
list(REMOVE_DUPLICATES missing)
if(missing)
  list(JOIN missing "\n  " listed)
  message(FATAL_ERROR "${DOCUMENT} names files the tree does not have:\n  ${listed}")
endif()
