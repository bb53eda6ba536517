# Read by CTest after a test executable's discovered tests: gives each of them the labels written
# beside it in its source, a line "// Labels: slow root" right above its TEST, TEST_F or TEST_P,
# on top of its kind. So a test's labels are edited where the test is, and a renamed test keeps
# them. Set by the caller: murmlix_labels_kind, murmlix_labels_sources, murmlix_labels_tests.
#   slow     seconds of its own: left out of the quick loop
#   root     runs only as root, skipped otherwise
#   cluster  needs the GlusterFS and CephFS volumes of scripts/install-deps.sh --cluster
cmake_policy(VERSION 3.25)

function(murmlix_apply_test_labels)
  set(known_labels slow root cluster)
  set(name_part "[A-Za-z0-9_]+")
  set(separator "[ \n]*")
  foreach(source IN LISTS murmlix_labels_sources)
    file(READ "${source}" text)
    string(REGEX MATCHALL "(^|\n)// Labels:" markers "${text}")
    string(REGEX MATCHALL
           "// Labels:[ a-z]+\nTEST(_F|_P)?\\(${separator}${name_part},${separator}${name_part}\\)"
           labelled "${text}")
    list(LENGTH markers marker_count)
    list(LENGTH labelled labelled_count)
    if(NOT marker_count EQUAL labelled_count)
      message(FATAL_ERROR "${source}: a \"// Labels:\" line must stand right above its test")
    endif()
    foreach(entry IN LISTS labelled)
      string(REGEX MATCH "// Labels:([ a-z]+)\n" _ "${entry}")
      string(STRIP "${CMAKE_MATCH_1}" words)
      string(REPLACE " " ";" labels "${words}")
      foreach(label IN LISTS labels)
        if(NOT label IN_LIST known_labels)
          message(FATAL_ERROR "${source}: unknown test label \"${label}\" (known: ${known_labels})")
        endif()
      endforeach()
      string(REGEX MATCH "\\(${separator}(${name_part}),${separator}(${name_part})\\)" _ "${entry}")
      set("labels_of_${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" ${labels})
    endforeach()
  endforeach()
  # A parameterized test's names are Suite.Name/Parameter, or Prefix/Suite.Name/Index.
  foreach(test IN LISTS murmlix_labels_tests)
    string(REGEX REPLACE "^([^./]+/)?([^./]+\\.[^/]+)(/.*)?$" "\\2" key "${test}")
    if(DEFINED "labels_of_${key}")
      set_tests_properties("${test}" PROPERTIES LABELS "${murmlix_labels_kind};${labels_of_${key}}")
    endif()
  endforeach()
endfunction()

murmlix_apply_test_labels()
