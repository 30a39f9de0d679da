# tidewell_add_test_suite(<name> SOURCES <files...> LIBRARIES <targets...> [GUI] [KEYRING] [X11]
#                         [TIMEOUT <seconds>])
#
# One GoogleTest executable per source folder. Every test process gets its own temporary
# HOME and XDG folders from the shared test main. GUI suites create a QApplication on the
# offscreen platform; KEYRING suites run inside a private D-Bus session with an unlocked
# test keyring (tests/support/with-test-session). X11 suites run on a private Xvfb display
# with a window manager (tests/support/with-x11-session) instead of the offscreen platform.
include(GoogleTest)

function(tidewell_add_test_suite name)
  cmake_parse_arguments(ARG "GUI;KEYRING;X11" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tidewell_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE tidewell_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_precompile_headers(${name} REUSE_FROM tidewell_test_pch)
  if(ARG_KEYRING)
    # gtest_discover_tests prefixes both discovery and every test run with the emulator.
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/with-test-session)
  elseif(ARG_X11)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/with-x11-session)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
