# The layers of ARCHITECTURE.md, held by the build (its table and its picture are checked against
# this table, cmake/check_architecture.cmake). Headers are included from the tree's root
# ("store/data_file.h"), so the include path cannot tell the layers apart: instead the quoted
# includes of every target in the layered folders are checked against what it links, at build
# time and by CTest (check_layering.cmake). Which library may link which is the table below.

# murmlix_arrows(<library> [HEADERS <header>...] [USES <library>...])
# <library> may link the USES libraries, and links each of them. It owns the headers of its folder but the tests' support
# headers (*_test*.h), or only the HEADERS named (a second library in a folder, a generated one).
function(murmlix_arrows library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;USES")
  set_property(GLOBAL APPEND PROPERTY murmlix_layered_libraries ${library})
  set_property(GLOBAL PROPERTY murmlix_headers_of_${library} ${arg_HEADERS})
  set_property(GLOBAL PROPERTY murmlix_uses_of_${library} ${arg_USES})
endfunction()

murmlix_arrows(build_config HEADERS build_config.h)
murmlix_arrows(common)
murmlix_arrows(terminal USES common)
murmlix_arrows(process USES common)
murmlix_arrows(files USES common process)
murmlix_arrows(tty USES common terminal process files)
murmlix_arrows(startup USES process files tty)
murmlix_arrows(lines USES common process)
murmlix_arrows(store USES common)
# What a run works with and its traps, which the dispatcher hands to the features below it.
murmlix_arrows(murmlix_context HEADERS murmlix/context.h murmlix/traps.h USES common)
murmlix_arrows(murmlix_editor USES common store murmlix_context)
murmlix_arrows(murmlix_serial USES common store murmlix_context)
murmlix_arrows(murmlix_credits USES common murmlix_context build_config)
murmlix_arrows(murmlix_features USES common store murmlix_context build_config
                                     murmlix_editor murmlix_serial murmlix_credits)
murmlix_arrows(fakes USES common murmlix_context)
murmlix_arrows(posix_test_env HEADERS testing/posix_test_env.h USES common files)

# The direct dependencies of target among the layered libraries, PUBLIC and PRIVATE apart.
function(murmlix_layered_dependencies target public_var private_var)
  get_property(layered GLOBAL PROPERTY murmlix_layered_libraries)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  get_target_property(type ${target} TYPE)
  set(all ${interface})
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(all ${target} LINK_LIBRARIES)
  endif()
  set(public)
  set(private)
  foreach(dependency IN LISTS all)
    if(NOT dependency IN_LIST layered)
      continue()
    elseif(dependency IN_LIST interface)
      list(APPEND public ${dependency})
    else()
      list(APPEND private ${dependency})
    endif()
  endforeach()
  set(${public_var} ${public} PARENT_SCOPE)
  set(${private_var} ${private} PARENT_SCOPE)
endfunction()

# Checks every library, program and unit test defined in the given folders and below: a library
# there needs its arrows and links no other; every target's includes match its links.
function(murmlix_check_layering)
  get_property(layered GLOBAL PROPERTY murmlix_layered_libraries)
  get_property(programs GLOBAL PROPERTY murmlix_programs)
  set(manifest "set(layered \"${layered}\")\nset(programs \"${programs}\")\n")
  foreach(library IN LISTS layered)
    get_property(uses GLOBAL PROPERTY murmlix_uses_of_${library})
    string(APPEND manifest "set(uses_of_${library} \"${uses}\")\n")
    get_property(owned GLOBAL PROPERTY murmlix_headers_of_${library})
    if(NOT owned)
      get_target_property(folder ${library} SOURCE_DIR)
      file(RELATIVE_PATH owned ${PROJECT_SOURCE_DIR} ${folder})
    endif()
    foreach(header_or_folder IN LISTS owned)
      string(APPEND manifest "set(\"owner_of_${header_or_folder}\" ${library})\n")
    endforeach()
  endforeach()

  set(folders ${ARGN})
  set(targets)
  while(folders)
    list(POP_FRONT folders folder)
    get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
    get_directory_property(defined DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    list(APPEND folders ${subfolders})
    list(APPEND targets ${defined})
  endwhile()

  set(checked)
  set(scanned)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    murmlix_layered_dependencies(${target} public private)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(NOT type STREQUAL "EXECUTABLE")
      if(NOT target IN_LIST layered)
        message(FATAL_ERROR "${target} needs its arrows in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
      endif()
      get_property(uses GLOBAL PROPERTY murmlix_uses_of_${target})
      foreach(dependency IN LISTS public private)
        if(NOT dependency IN_LIST uses)
          message(FATAL_ERROR "${target} may not link ${dependency}, only: ${uses}")
        endif()
      endforeach()
      foreach(allowed IN LISTS uses)
        if(NOT allowed IN_LIST public AND NOT allowed IN_LIST private)
          message(FATAL_ERROR "${target} may link ${allowed} but does not: "
                              "take the arrow out of ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
        endif()
      endforeach()
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_dir})
      string(APPEND manifest "set(folder_of_${target} \"${folder}\")\n")
    endif()
    get_target_property(sources ${target} SOURCES)
    list(TRANSFORM sources PREPEND ${source_dir}/ REGEX "^[^/]")
    list(FILTER sources INCLUDE REGEX "\\.(h|c|cc)$")
    # A new header starts a new configuration, so that the check knows it.
    file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
    list(APPEND checked ${target})
    list(APPEND scanned ${sources} ${headers})
    string(APPEND manifest "set(sources_of_${target} \"${sources}\")\n"
                           "set(public_of_${target} \"${public}\")\n"
                           "set(private_of_${target} \"${private}\")\n")
  endforeach()
  string(APPEND manifest "set(checked \"${checked}\")\n")

  set(manifest_file ${PROJECT_BINARY_DIR}/layering/manifest.cmake)
  file(CONFIGURE OUTPUT ${manifest_file} CONTENT "${manifest}" @ONLY)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_layering.cmake)
  set(check ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DROOT=${PROJECT_SOURCE_DIR} -P ${script})
  list(REMOVE_DUPLICATES scanned)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/layering/checked
    COMMAND ${check}
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/layering/checked
    DEPENDS ${scanned} ${manifest_file} ${script}
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  add_custom_target(layering ALL DEPENDS ${PROJECT_BINARY_DIR}/layering/checked)
  add_test(NAME Layering.IncludesMatchLinks COMMAND ${check})
  set(architecture ${CMAKE_COMMAND} -DMANIFEST=${manifest_file}
                   -DDOCUMENT=${PROJECT_SOURCE_DIR}/ARCHITECTURE.md
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_architecture.cmake)
  add_test(NAME Layering.ArchitectureShowsTheTable COMMAND ${architecture})
  # Draws ARCHITECTURE.md's picture afresh from the layers, which the test above holds it to.
  list(INSERT architecture 1 -DUPDATE=ON)
  add_custom_target(architecture_picture COMMAND ${architecture} VERBATIM)
  # The documents name no file the tree has lost.
  foreach(document ARCHITECTURE README)
    add_test(NAME Documents.${document}NamesOnlyFilesThatExist
             COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
                     -DDOCUMENT=${PROJECT_SOURCE_DIR}/${document}.md
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_named_files.cmake)
    set_tests_properties(Documents.${document}NamesOnlyFilesThatExist PROPERTIES LABELS unit)
  endforeach()
  set_tests_properties(Layering.IncludesMatchLinks Layering.ArchitectureShowsTheTable
                       PROPERTIES LABELS unit)
endfunction()
