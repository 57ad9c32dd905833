# mm_include_root(<target> <PUBLIC|INTERFACE|PRIVATE>)
# The one include folder of a target made in a folder under src/:
# ${CMAKE_BINARY_DIR}/include/<target>/ holds a link named after that folder's
# path under src/ (include/control/control -> src/control), so its headers
# are included as "control/controlport.h" and only by those that link it.
# A library in a folder inside another's (iocodec in control) is also seen
# through the outer one's link, so the outer one links it publicly.
function(mm_include_root target scope)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(_rel STREQUAL "" OR _rel MATCHES "^\\.\\.")
    message(FATAL_ERROR "mm_include_root(${target}): ${CMAKE_CURRENT_SOURCE_DIR} is not a folder under src/")
  endif()
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(_parent ${_root}/${_rel} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_rel} SYMBOLIC)
  target_include_directories(${target} ${scope} ${_root})
endfunction()

# mm_add_library(<name> [DEPS <targets...>] [PUBLIC_DEPS <targets...>]
#                [SUBDIRS <folders...>])
# One static library per subsystem folder, made of every source file in the
# folder (and in the SUBDIRS named). A folder with no sources yet becomes an
# INTERFACE library so that later work only adds files. Its headers are
# included by their path under src/ (mm_include_root).
#
# DEPS are private: what the library's sources include and its headers do
# not. PUBLIC_DEPS are what its headers include, so users get them too. A
# library that includes a header of one it does not list fails to compile,
# which keeps the layering honest (see README.md).
function(mm_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;SUBDIRS" ${ARGN})
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(_sub IN LISTS ARG_SUBDIRS)
    list(APPEND _dirs ${CMAKE_CURRENT_SOURCE_DIR}/${_sub})
  endforeach()
  set(_sources)
  foreach(_dir IN LISTS _dirs)
    file(GLOB _found CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h ${_dir}/*.qrc)
    list(APPEND _sources ${_found})
  endforeach()
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  set(_has_cpp FALSE)
  foreach(_s IN LISTS _sources)
    if(_s MATCHES "\\.cpp$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(_has_cpp)
    add_library(${name} STATIC ${_sources})
    mm_include_root(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    mm_include_root(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  endif()
endfunction()

# mm_add_test(<name> [PROCESSORS <n>] [SHARED <filter> <resource>]
#             DEPS <targets...>)
# One GoogleTest program per tests/ folder, made of every test_*.cpp in it.
# Each test case runs through CTest on its own. PROCESSORS: each test claims
# that many of CTest's parallel slots, as one that runs several busy
# programs does (the monitor beside its simulator and cameras): a loaded
# machine is then not overcommitted further by the suite itself. SHARED: the
# cases the GoogleTest filter names hold a resource the machine has only one
# of; CTest runs them one at a time (a resource lock), and the time one
# waits for another does not count against its timeout.
function(mm_add_test name)
  cmake_parse_arguments(ARG "" "PROCESSORS" "DEPS;SHARED" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE testsupport ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests prepare working folders with the setup tool and load the lamp
  # library stand-ins from build/bin.
  add_dependencies(${name} mould-monitor-setup pmxg_full pmxg_noinit)
  # The environment every test runs in is set in tests/CMakeLists.txt.
  if(TARGET sanitizerdefaults)
    target_link_libraries(${name} PRIVATE sanitizerdefaults)
  endif()
  # Labelled by folder (test_control: control), for ctest -L.
  string(REGEX REPLACE "^test_" "" _label ${name})
  set(_properties LABELS ${_label})
  if(ARG_PROCESSORS)
    list(APPEND _properties PROCESSORS ${ARG_PROCESSORS})
  endif()
  if(ARG_SHARED)
    list(GET ARG_SHARED 0 _shared_filter)
    list(GET ARG_SHARED 1 _shared_resource)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TEST_FILTER "-${_shared_filter}"
      PROPERTIES ${_properties}
      DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TEST_FILTER "${_shared_filter}"
      PROPERTIES ${_properties} RESOURCE_LOCK ${_shared_resource}
      DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ${_properties}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# mm_forbid_link(<target> <forbidden>)
# Stops the configuration when <target> reaches <forbidden> through its link
# dependencies, direct or not. The libraries below the widget kit must build
# and test without a screen, whatever a later change links into them.
function(mm_forbid_link target forbidden)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_type ${_t} TYPE)
    set(_deps)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _deps ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _deps ${_interface})
    endif()
    foreach(_d IN LISTS _deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _d "${_d}")
      if(_d STREQUAL forbidden)
        message(FATAL_ERROR "${target} must not link ${forbidden}, but ${_t} links it")
      endif()
      list(APPEND _todo ${_d})
    endforeach()
  endwhile()
endfunction()
