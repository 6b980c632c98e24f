# The real program end to end: under a private session bus and a virtual X display, Node's test
# runner drives the panel's web view through WebKitWebDriver. Only the automation build carries
# the WebDriver hooks, and the sanitizer build leaves it out (WebKit's own processes are not
# instrumented, and GTK's lifetime allocations would read as leaks). Each file starts its own
# program, on its own bus and display; they run one at a time. The bus starts inside the display,
# as on a desktop: the services it starts on demand (the desktop portal, which every web view
# asks for at start) then reach the display; started without it, the portal's back end fails
# and the portal takes many seconds to give up on it, which every page load waits out.
if(KELO_AUTOMATION AND NOT KELO_SANITIZE)
  find_program(KELO_NODE_FOR_TESTS node REQUIRED)
  # Every *.test.mjs file is one entry, named after the file: panel.test.mjs is
  # ShellEndToEnd.Panel, approval_dialog.test.mjs is ShellEndToEnd.ApprovalDialog.
  file(GLOB e2e_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/e2e/*.test.mjs)
  foreach(path IN LISTS e2e_files)
    get_filename_component(file ${path} NAME)
    string(REPLACE ".test.mjs" "" file ${file})
    string(REPLACE "_" ";" parts ${file})
    set(subject "")
    foreach(part IN LISTS parts)
      if(part)
        string(SUBSTRING ${part} 0 1 first)
        string(SUBSTRING ${part} 1 -1 rest)
        string(TOUPPER ${first} first)
        string(APPEND subject ${first}${rest})
      endif()
    endforeach()
    set(test_name ShellEndToEnd.${subject})
    add_test(NAME ${test_name}
             COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session --
                     ${KELO_NODE_FOR_TESTS} --test --test-concurrency=1
                     ${CMAKE_CURRENT_SOURCE_DIR}/shell/e2e/${file}.test.mjs)
    set_tests_properties(${test_name} PROPERTIES
      TIMEOUT 600
      RUN_SERIAL TRUE
      ENVIRONMENT "NO_AT_BRIDGE=1;KELO_BINARY=$<TARGET_FILE:kelo>;KELO_TEST_OUTPUT=${CMAKE_BINARY_DIR}/shell-e2e;KELO_FAKE_WORKER=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/worker/worker.mjs")
  endforeach()
endif()
