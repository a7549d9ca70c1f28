# Checks that each layer includes only the headers its place in the build allows, and fails naming the file and
# line of every include that breaks a rule. CMakeLists.txt includes this file at configure time, and every build
# runs it again with `cmake -P`, so a file added since the last configure is checked too.
#
# Inputs: NOKTO_SOURCE_DIR (the project root) and NOKTO_CORE_FOLDERS (the folders below src/ that make up
# nokto_core; a list, or separated by commas when given on the command line).
#
# The rules:
#   core (NOKTO_CORE_FOLDERS, without src/program/main.cpp): no Qt, xcb, X11, D-Bus or PulseAudio header, cairo only
#       in src/effects, and nothing of the backends, the views or duskcmd;
#   src/platform: only platform/ headers and system headers, none of the toolkits above;
#   src/backends/sim: only platform/, backends/sim/ and common/ headers and system headers, no toolkit;
#   src/tool (duskcmd, which links nothing of Nokto): only its own headers, common/HostAppLookup.h, whose
#       source it compiles in, and common/OutsideText.h for its one constant; these include only each other and
#       system headers.
#   floors: the folders below src/ stand in the order of _nokto_floors, and a file includes only headers of its
#       own folder or of folders below it (a folder stands for the folders under it unless they have a floor of
#       their own). An exception names the file, the header and why, in _nokto_floor_exceptions.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

string(REPLACE "," ";" _nokto_core_folders "${NOKTO_CORE_FOLDERS}")
set(_nokto_src "${NOKTO_SOURCE_DIR}/src")

# Header names of the desktop toolkits: Qt (<QString>, <QtCore/...>), xcb, Xlib, D-Bus and PulseAudio.
set(_nokto_toolkit "^(Q|xcb/|xcb\\.h|X11/|dbus/|dbus-|pulse/)")
set(_nokto_cairo "^cairo")
set(_nokto_above_core "^(backends|tool|ui|films/view|settings/home|settings/view|status/view|effects/view|install/view|modes/view)/")

set(_nokto_include_violations "")

# The line number of the first line of `file` that reads exactly `line`.
function(_nokto_line_number file line out)
  file(READ "${file}" content)
  string(FIND "${content}" "${line}" position)
  string(SUBSTRING "${content}" 0 ${position} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR number "${count} + 1")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

# Checks the headers and sources directly in src/<folder> (not below it, as nokto_collect gathers them).
# ALLOW: a regex every quoted include must match (empty: any). DENY: a regex no include may match.
# SKIP: files of the folder that the rule does not cover.
function(_nokto_check_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 rule "" "ALLOW;DENY;WHY" "SKIP")
  file(GLOB files "${_nokto_src}/${folder}/*.h" "${_nokto_src}/${folder}/*.cpp")
  set(violations "${_nokto_include_violations}")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(name IN_LIST rule_SKIP)
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(delimiter "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      set(broken FALSE)
      if(rule_DENY AND header MATCHES "${rule_DENY}")
        set(broken TRUE)
      elseif(rule_ALLOW AND delimiter STREQUAL "\"" AND NOT header MATCHES "${rule_ALLOW}")
        set(broken TRUE)
      endif()
      if(broken)
        _nokto_line_number("${file}" "${line}" number)
        file(RELATIVE_PATH shown "${NOKTO_SOURCE_DIR}" "${file}")
        string(APPEND violations "  ${shown}:${number}: ${line}  (${rule_WHY})\n")
      endif()
    endforeach()
  endforeach()
  set(_nokto_include_violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS _nokto_core_folders)
  set(deny "${_nokto_toolkit}|${_nokto_cairo}|${_nokto_above_core}")
  if(folder STREQUAL "effects")
    set(deny "${_nokto_toolkit}|${_nokto_above_core}")
  endif()
  set(skip "")
  if(folder STREQUAL "program")
    set(skip main.cpp)
  endif()
  _nokto_check_folder(${folder} DENY "${deny}" SKIP ${skip}
    WHY "the core includes no desktop toolkit, cairo only in effects/, and nothing of the backends or views")
endforeach()
_nokto_check_folder(platform ALLOW "^platform/" DENY "${_nokto_toolkit}|${_nokto_cairo}"
  WHY "the platform layer includes only itself and system headers")
_nokto_check_folder(backends/sim ALLOW "^(platform|backends/sim|common)/" DENY "${_nokto_toolkit}|${_nokto_cairo}"
  WHY "the simulated desktop includes only platform/, backends/sim/ and common/")
_nokto_check_folder(tool ALLOW "^(tool/|common/HostAppLookup\\.h$|common/OutsideText\\.h$|[^/]*$)"
  WHY "duskcmd links nothing of Nokto; of the shared floor it compiles in only the host-app rule and takes the outside text limit")
# The host-app rule and the desktop-entry reader are compiled into duskcmd too, and duskcmd takes the outside
# text limit, so they include only each other and system headers.
file(GLOB _nokto_common_files "${_nokto_src}/common/*.h" "${_nokto_src}/common/*.cpp")
list(FILTER _nokto_common_files EXCLUDE REGEX "/((HostAppLookup|DesktopEntryFile)\\.(h|cpp)|OutsideText\\.h)$")
set(_nokto_common_names "")
foreach(_nokto_file IN LISTS _nokto_common_files)
  get_filename_component(_nokto_name "${_nokto_file}" NAME)
  list(APPEND _nokto_common_names "${_nokto_name}")
endforeach()
_nokto_check_folder(common ALLOW "^(common/(HostAppLookup|DesktopEntryFile)\\.h$|nlohmann/)" SKIP ${_nokto_common_names}
  WHY "the host-app rule is compiled into duskcmd too and includes only itself")

# The floors, bottom to top. The desktop's interfaces and the shared helpers; the view kit, which takes values and
# signals and knows no subsystem; the two desktops that implement the interfaces; the subsystems, each standing
# on the ones it uses; the hub that drives them all; the views, the home page below the settings window that
# shows it; the composition that wires the program; the front, the transfer helper, the gallery and duskcmd, each
# a program of its own.
set(_nokto_floors
  platform common ui backends/sim backends/linux
  overlay effects scene edges video lighting accessibility news activity modes blackout status install films settings
  hub
  effects/view films/view install/view modes/view status/view settings/home settings/view
  program front hop gallery tool)
# Includes that run up a floor, each "file|header|why".
set(_nokto_floor_exceptions
)

# The floor of a path below src/: the index of the longest floor folder that holds it; -1 for none.
function(_nokto_floor_of path out)
  set(best -1)
  set(best_length 0)
  set(index 0)
  foreach(floor IN LISTS _nokto_floors)
    string(LENGTH "${floor}" length)
    if(path MATCHES "^${floor}/" AND length GREATER best_length)
      set(best ${index})
      set(best_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

function(_nokto_check_floors)
  set(violations "${_nokto_include_violations}")
  set(allowed "")
  foreach(exception IN LISTS _nokto_floor_exceptions)
    string(REPLACE "|" ";" parts "${exception}")
    list(GET parts 0 file)
    list(GET parts 1 header)
    list(APPEND allowed "${file}>${header}")
  endforeach()
  file(GLOB_RECURSE files RELATIVE "${_nokto_src}" "${_nokto_src}/*.h" "${_nokto_src}/*.cpp")
  foreach(file IN LISTS files)
    _nokto_floor_of("${file}" floor)
    file(STRINGS "${_nokto_src}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      if(NOT EXISTS "${_nokto_src}/${header}" OR "${file}>${header}" IN_LIST allowed)
        continue()
      endif()
      _nokto_floor_of("${header}" header_floor)
      if(header_floor GREATER floor)
        _nokto_line_number("${_nokto_src}/${file}" "${line}" number)
        string(APPEND violations "  src/${file}:${number}: ${line}  (an include runs up a floor: see _nokto_floors)\n")
      endif()
    endforeach()
  endforeach()
  set(_nokto_include_violations "${violations}" PARENT_SCOPE)
endfunction()
_nokto_check_floors()

if(_nokto_include_violations)
  message(FATAL_ERROR "Includes that break the layering:\n${_nokto_include_violations}")
endif()
