# Layer targets with their own include roots.
#
# tallywick_layer(<target> GLOBS <patterns...> [EXCLUDE <regex>] LINKS <targets...>)
#   Builds <target> from the files the patterns match (searched again at every build, so new
#   files join without editing this) and links it PUBLIC to LINKS. Its headers are exposed under
#   ${CMAKE_BINARY_DIR}/layers/<target>/<path below src/> as links to the sources: that folder is
#   the target's only include root. There is no include root at src/, so "services/x.h" is found
#   only by a target linking tallywick_services; a lower layer including it fails to compile.
#   Includes that climb out of the file's own folder ("../") would bypass this and are refused
#   at build time by tallywick_check_includes.

set(TALLYWICK_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

function(tallywick_check_includes target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.txt)
  list(JOIN ARGN "\n" text)
  file(WRITE ${list} "${text}\n")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} -DLIST=${list} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${target}" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

function(tallywick_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "EXCLUDE" "GLOBS;LINKS")
  set(patterns)
  foreach(glob ${L_GLOBS})
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/${glob})
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${patterns})
  if(L_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  # One implementation folder per operating system below platform/.
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "/platform/linux/")
  else()
    list(FILTER files EXCLUDE REGEX "/platform/windows/")
  endif()

  set(root ${TALLYWICK_LAYER_ROOT}/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(sources)
  foreach(file ${files})
    if(file MATCHES "\\.h$")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${file})
      get_filename_component(dir ${root}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${file} ${root}/${rel} SYMBOLIC)
    else()
      list(APPEND sources ${file})
    endif()
  endforeach()

  if(sources)
    add_library(${target} STATIC ${files})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_LINKS})
    tallywick_check_includes(${target} ${files})
  else()
    add_library(${target} INTERFACE ${files})
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${L_LINKS})
  endif()
endfunction()
