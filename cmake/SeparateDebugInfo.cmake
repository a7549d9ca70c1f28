# `cmake --install` puts the programs in place without their debug information, which goes under lib/debug/ at
# the same relative place (lib/debug/bin/nokto.debug for bin/nokto), found through a debug link: a launch
# loads a small file. Each argument is an installed program's path below the prefix. Where objcopy is
# missing, the programs stay as built.
function(nokto_install_without_debug_info)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    get_filename_component(folder "${program}" DIRECTORY)
    get_filename_component(name "${program}" NAME)
    install(CODE "
      set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\")
      set(debug_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/debug/${folder}\")
      if(EXISTS \"\${installed}\")
        file(MAKE_DIRECTORY \"\${debug_folder}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${installed}\" \"\${debug_folder}/${name}.debug\"
                        RESULT_VARIABLE kept)
        if(kept EQUAL 0)
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
                                  \"--add-gnu-debuglink=\${debug_folder}/${name}.debug\" \"\${installed}\"
                          RESULT_VARIABLE stripped)
          if(stripped EQUAL 0)
            message(STATUS \"Debug information of ${program}: \${debug_folder}/${name}.debug\")
          endif()
        endif()
      endif()
    ")
  endforeach()
endfunction()
