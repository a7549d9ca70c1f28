# `cmake --install` puts the programs in place without their debug information, which goes beside them under
# lib/debug/ (found through a debug link): a second launch that only hands a URL over loads a small file.
# Where objcopy is missing, the programs stay as built.
function(nokto_install_without_debug_info)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    install(CODE "
      set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")
      set(debug_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/debug/bin\")
      if(EXISTS \"\${installed}\")
        file(MAKE_DIRECTORY \"\${debug_folder}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${installed}\" \"\${debug_folder}/${program}.debug\"
                        RESULT_VARIABLE kept)
        if(kept EQUAL 0)
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
                                  \"--add-gnu-debuglink=\${debug_folder}/${program}.debug\" \"\${installed}\"
                          RESULT_VARIABLE stripped)
          if(stripped EQUAL 0)
            message(STATUS \"Debug information of ${program}: \${debug_folder}/${program}.debug\")
          endif()
        endif()
      endif()
    ")
  endforeach()
endfunction()
