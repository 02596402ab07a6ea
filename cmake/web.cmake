# The web page, reelcalc.html, built by scripts/build-web into the build
# folder's web/ with emscripten, installed to share/reelcalc/ (and so
# shipped in the package), and its browser tests (tests/web, Node's test
# runner driving Debian's Chromium) registered with CTest.
option(REELCALC_BUILD_WEB "Build the web page and run its browser tests (needs emscripten, Node.js and Chromium)" ON)
if(NOT REELCALC_BUILD_WEB)
  return()
endif()

find_program(REELCALC_EMCMAKE emcmake)
find_program(REELCALC_NODE node)
find_program(REELCALC_CHROMIUM chromium)
foreach(tool REELCALC_EMCMAKE REELCALC_NODE REELCALC_CHROMIUM)
  if(NOT ${tool})
    message(FATAL_ERROR "the web page needs emscripten, Node.js and Chromium (Debian: emscripten "
                        "node-acorn nodejs chromium), which scripts/install-deps installs; or "
                        "configure with -DREELCALC_BUILD_WEB=OFF")
  endif()
endforeach()
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/web/node_modules/.package-lock.json)
  message(FATAL_ERROR "the web page needs its npm packages in web/node_modules; "
                      "scripts/install-deps runs npm ci there")
endif()

set(REELCALC_PAGE ${PROJECT_BINARY_DIR}/web/reelcalc.html)
file(GLOB_RECURSE REELCALC_PAGE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/core/* ${PROJECT_SOURCE_DIR}/src/text/* ${PROJECT_SOURCE_DIR}/src/web/*
  ${PROJECT_SOURCE_DIR}/src/port/* ${PROJECT_SOURCE_DIR}/web/src/*)
add_custom_command(
  OUTPUT ${REELCALC_PAGE}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-web ${PROJECT_BINARY_DIR}/web
  DEPENDS ${REELCALC_PAGE_SOURCES} ${PROJECT_SOURCE_DIR}/web/CMakeLists.txt
          ${PROJECT_SOURCE_DIR}/web/build-page.js ${PROJECT_SOURCE_DIR}/web/package-lock.json
          ${PROJECT_SOURCE_DIR}/scripts/build-web ${PROJECT_SOURCE_DIR}/CMakeLists.txt
  COMMENT "Building the web page with emscripten"
  VERBATIM)
add_custom_target(web ALL DEPENDS ${REELCALC_PAGE})

include(GNUInstallDirs)
install(FILES ${REELCALC_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/reelcalc)

if(REELCALC_BUILD_TESTS)
  # The page's blocks against the report's, natively: the part of src/web
  # that needs no browser.
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(reelcalc_web_tests tests/web/plan_blocks_test.cc src/web/plan_blocks.cc
                                    tests/web/page_rules_test.cc src/web/page_rules.cc)
  # reelcalc_list: the page's audio kinds are checked against its own.
  target_link_libraries(reelcalc_web_tests PRIVATE reelcalc_text reelcalc_list GTest::gtest GTest::gtest_main)
  target_compile_options(reelcalc_web_tests PRIVATE -Wall -Wextra)
  gtest_discover_tests(reelcalc_web_tests DISCOVERY_TIMEOUT 60)

  # The Record view's WAV files are compared with reelcalc-render's where it is built.
  set(REELCALC_RENDER_ENV "")
  if(TARGET reelcalc-render)
    set(REELCALC_RENDER_ENV ";REELCALC_RENDER_BINARY=$<TARGET_FILE:reelcalc-render>")
  endif()

  # One test per file, each starting its own browser; the lock keeps two
  # browsers from running at once under ctest -j. (Node's own
  # --test-concurrency is newer than some Node.js that Debian ships.)
  file(GLOB REELCALC_WEB_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/web/*.test.js)
  foreach(test_file IN LISTS REELCALC_WEB_TESTS)
    get_filename_component(test_name ${test_file} NAME_WE)
    add_test(NAME web_page.${test_name} COMMAND ${REELCALC_NODE} --test ${test_file})
    set_tests_properties(web_page.${test_name} PROPERTIES
      TIMEOUT 900
      RESOURCE_LOCK chromium
      ENVIRONMENT "REELCALC_PAGE=${REELCALC_PAGE};REELCALC_BINARY=$<TARGET_FILE:reelcalc>;REELCALC_LIST_BINARY=$<TARGET_FILE:reelcalc-list>;REELCALC_WEB_ARTEFACTS=${PROJECT_BINARY_DIR}/web-artefacts;REELCALC_CHROMIUM=${REELCALC_CHROMIUM}${REELCALC_RENDER_ENV}")
  endforeach()
endif()
