# At install time: moves an installed program's debug information into the prefix's build-id tree
# (lib/debug/.build-id/ab/cdef….debug) and strips the program, leaving a debug link to it. Beside the tree,
# lib/debug/<the program's path>.debug is a link to its current file, so the next install of a rebuilt program
# (a new build id) removes the file it replaces instead of leaving it behind. A program without a build id
# keeps its debug information at that place itself.
include_guard(GLOBAL)

function(nokto_move_debug_info_aside program objcopy readelf)
  set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}")
  set(debug_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/debug")
  set(named "${debug_root}/${program}.debug")
  execute_process(COMMAND "${readelf}" --notes --section-headers "${installed}" OUTPUT_VARIABLE elf
                  RESULT_VARIABLE read ERROR_QUIET)
  # A program found up to date by the install is stripped already: its debug information stays as it is.
  if(NOT read EQUAL 0 OR NOT elf MATCHES "[.]debug_line")
    return()
  endif()
  set(debug_file "${named}")
  if(elf MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    set(debug_file "${debug_root}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  endif()
  get_filename_component(debug_folder "${debug_file}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_folder}")
  execute_process(COMMAND "${objcopy}" --only-keep-debug "${installed}" "${debug_file}" RESULT_VARIABLE kept)
  if(NOT kept EQUAL 0)
    return()
  endif()
  execute_process(COMMAND "${objcopy}" --strip-debug --strip-unneeded "--add-gnu-debuglink=${debug_file}"
                          "${installed}" RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    return()
  endif()
  if(NOT debug_file STREQUAL named)
    nokto_point_at_current_debug_file("${named}" "${debug_file}" "${debug_root}/.build-id")
  endif()
  message(STATUS "Debug information of ${program}: ${debug_file}")
endfunction()

# `named` becomes a relative link to `current`; the file in the build-id tree it pointed at before (the last
# install's) goes, as does a plain file there from an install that kept the debug information at that place.
function(nokto_point_at_current_debug_file named current tree)
  get_filename_component(named_folder "${named}" DIRECTORY)
  get_filename_component(current "${current}" ABSOLUTE)
  get_filename_component(tree "${tree}" ABSOLUTE)
  if(IS_SYMLINK "${named}")
    file(READ_SYMLINK "${named}" before)
    if(NOT IS_ABSOLUTE "${before}")
      set(before "${named_folder}/${before}")
    endif()
    get_filename_component(before "${before}" ABSOLUTE)
    cmake_path(IS_PREFIX tree "${before}" NORMALIZE in_tree)
    if(in_tree AND NOT before STREQUAL current AND before MATCHES "/[0-9a-f][0-9a-f]/[0-9a-f]+[.]debug$")
      file(REMOVE "${before}")
    endif()
  endif()
  file(REMOVE "${named}")
  file(MAKE_DIRECTORY "${named_folder}")
  file(RELATIVE_PATH target "${named_folder}" "${current}")
  file(CREATE_LINK "${target}" "${named}" SYMBOLIC)
endfunction()
