# `cmake --install` puts the programs in place without their debug information, which goes where gdb looks for
# it by a program's build id: lib/debug/.build-id/<first two hex digits>/<the rest>.debug under the prefix, the
# layout of the system's own /usr/lib/debug, found once that folder is among gdb's debug-file-directory (the
# README's Install paragraph says how). A launch loads a small file. Each argument is an installed program's
# path below the prefix. Where objcopy or readelf is missing, the programs stay as built. The work itself is
# cmake/InstallDebugInfo.cmake, run at install time.
function(nokto_install_without_debug_info)
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_READELF)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    install(CODE "
      include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallDebugInfo.cmake\")
      nokto_move_debug_info_aside(\"${program}\" \"${CMAKE_OBJCOPY}\" \"${CMAKE_READELF}\")
    ")
  endforeach()
endfunction()
