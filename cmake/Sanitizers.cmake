# Sanitizer builds, each in a build folder of its own:
#   -DMOULD_TSAN=ON  ThreadSanitizer
#   -DMOULD_ASAN=ON  AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
# Every finding fails the test that caused it. Neither build needs options
# set by hand: CTest passes MOULD_SANITIZER_ENVIRONMENT to every test (and so
# to the programs a test starts), and test programs carry the same options
# built in (tests/support/sanitizerdefaults.cpp) for test discovery and runs
# by hand.
option(MOULD_TSAN "Build with ThreadSanitizer" OFF)
option(MOULD_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(MOULD_TSAN AND MOULD_ASAN)
  message(FATAL_ERROR "MOULD_TSAN and MOULD_ASAN cannot be combined; use a build folder for each")
endif()

set(MOULD_SANITIZER_ENVIRONMENT "")
set(MOULD_SANITIZER_DIR ${CMAKE_CURRENT_LIST_DIR}/sanitizers)

if(MOULD_TSAN)
  add_compile_options(-fsanitize=thread -g)
  add_link_options(-fsanitize=thread)
  # Races are reported, except those among the threads of libraries not
  # built for ThreadSanitizer (the file says which and why).
  set(MOULD_TSAN_OPTIONS "suppressions=${MOULD_SANITIZER_DIR}/tsan.supp")
  list(APPEND MOULD_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=${MOULD_TSAN_OPTIONS}")
endif()

if(MOULD_ASAN)
  # float-cast-overflow is not part of "undefined": it catches NaN or huge
  # doubles turned into ints.
  set(_checks address,undefined,float-cast-overflow)
  add_compile_options(-fsanitize=${_checks} -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${_checks})
  # Full stacks on every allocation, so that the suppressions can name the
  # start-up function a leak comes from.
  # The environment CTest passes on reaches the programs a test starts too
  # (the monitor, the simulators); full stacks on every allocation slow
  # those down so far that the board simulator falls behind its link, so
  # only the test programs themselves take them, through their built-in
  # defaults (tests/support/sanitizerdefaults.cpp).
  set(MOULD_ASAN_ENV_OPTIONS "detect_leaks=1:check_initialization_order=1:strict_init_order=1")
  set(MOULD_ASAN_OPTIONS "${MOULD_ASAN_ENV_OPTIONS}:fast_unwind_on_malloc=0")
  set(MOULD_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
  # Leaks are reported, except those inside Qt's, fontconfig's and the
  # graphics stack's own start-up, which live until the process ends.
  set(MOULD_LSAN_OPTIONS "suppressions=${MOULD_SANITIZER_DIR}/lsan.supp:print_suppressions=0")
  list(APPEND MOULD_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=${MOULD_ASAN_ENV_OPTIONS}"
       "UBSAN_OPTIONS=${MOULD_UBSAN_OPTIONS}" "LSAN_OPTIONS=${MOULD_LSAN_OPTIONS}")
endif()
