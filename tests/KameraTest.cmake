# kamera_add_test(NAME SOURCES... [LIBS ...] [LABELS ...])
# A Qt Test executable run under CTest on the offscreen platform, so that no display is needed, with
# a configuration folder that is not there, so that the user's own port mappings stay out, and with
# a lock folder and pseudo-terminals of its own, so that no other program can change a result.
function(kamera_add_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test kamera_testsupport ${arg_LIBS})
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-own-locks-and-terminals $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/no-config"
    LABELS "${arg_LABELS}"
    TIMEOUT 300)
endfunction()
