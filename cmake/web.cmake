# The web page, reelcalc.html, built by scripts/build-web into the build
# folder's web/ with emscripten, installed to share/reelcalc/ (and so
# shipped in the package), and its browser tests (tests/web, Node's test
# runner driving Chromium) registered with CTest.
#
# The page needs emscripten, Node.js 20 or later (as web/package.json says)
# and its npm packages in web/node_modules; its browser tests need Chromium
# besides. scripts/install-deps installs them all.
#
#   -DREELCALC_BUILD_WEB=AUTO   the page when all it needs is there, else one
#                               line that says what is missing (the default)
#   -DREELCALC_BUILD_WEB=ON     the page is required: what is missing stops
#                               the configure
#   -DREELCALC_BUILD_WEB=OFF    the programs alone
set(REELCALC_BUILD_WEB AUTO CACHE STRING
    "Build the web page: AUTO (when its tools are there), ON (required) or OFF")
set_property(CACHE REELCALC_BUILD_WEB PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${REELCALC_BUILD_WEB}" reelcalc_web_wanted)
if(NOT reelcalc_web_wanted STREQUAL "AUTO" AND NOT REELCALC_BUILD_WEB)
  return()
endif()

find_program(REELCALC_EMCMAKE emcmake)
find_program(REELCALC_NODE node)
set(reelcalc_web_missing)
if(NOT REELCALC_EMCMAKE OR NOT EXISTS "${REELCALC_EMCMAKE}")
  list(APPEND reelcalc_web_missing "emscripten")
endif()
if(NOT REELCALC_NODE OR NOT EXISTS "${REELCALC_NODE}")
  list(APPEND reelcalc_web_missing "Node.js 20 or later")
else()
  execute_process(COMMAND ${REELCALC_NODE} --version OUTPUT_VARIABLE reelcalc_node_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "^v" "" reelcalc_node_version "${reelcalc_node_version}")
  if(NOT reelcalc_node_version OR reelcalc_node_version VERSION_LESS 20)
    list(APPEND reelcalc_web_missing "Node.js 20 or later (${REELCALC_NODE} is ${reelcalc_node_version})")
  endif()
endif()
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/web/node_modules/.package-lock.json)
  list(APPEND reelcalc_web_missing "its npm packages in web/node_modules")
endif()
if(REELCALC_BUILD_TESTS)
  find_program(REELCALC_CHROMIUM chromium)
  if(NOT REELCALC_CHROMIUM OR NOT EXISTS "${REELCALC_CHROMIUM}")
    list(APPEND reelcalc_web_missing "Chromium for its tests")
  endif()
  # The page's lists of audio files are tested against reelcalc-list's.
  if(NOT TARGET reelcalc-list)
    list(APPEND reelcalc_web_missing "reelcalc-list for its tests (TagLib and libmpg123)")
  endif()
endif()
if(reelcalc_web_missing)
  list(JOIN reelcalc_web_missing ", " reelcalc_web_missing)
  if(reelcalc_web_wanted STREQUAL "AUTO")
    message(STATUS "The web page is not built: it needs ${reelcalc_web_missing} "
                   "(scripts/install-deps installs them or says how)")
    return()
  endif()
  message(FATAL_ERROR "The web page needs ${reelcalc_web_missing}: scripts/install-deps "
                      "installs them, or says how where it cannot. Or configure with -DREELCALC_BUILD_WEB=AUTO to build "
                      "the page only where all it needs is there, or OFF to leave it out.")
endif()
message(STATUS "The web page is built: ${PROJECT_BINARY_DIR}/web/reelcalc.html")

set(REELCALC_PAGE ${PROJECT_BINARY_DIR}/web/reelcalc.html)
file(GLOB_RECURSE REELCALC_PAGE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/core/* ${PROJECT_SOURCE_DIR}/src/text/* ${PROJECT_SOURCE_DIR}/src/web/*
  ${PROJECT_SOURCE_DIR}/src/port/* ${PROJECT_SOURCE_DIR}/src/media/* ${PROJECT_SOURCE_DIR}/src/audio/loudness.*
  ${PROJECT_SOURCE_DIR}/src/audio/sample_shaper.* ${PROJECT_SOURCE_DIR}/src/audio/side_layout.*
  ${PROJECT_SOURCE_DIR}/src/audio/side_fit.* ${PROJECT_SOURCE_DIR}/src/audio/side_cue.*
  ${PROJECT_SOURCE_DIR}/src/audio/flac_side.* ${PROJECT_SOURCE_DIR}/src/audio/render_values.*
  ${PROJECT_SOURCE_DIR}/third_party/libebur128/*
  ${PROJECT_SOURCE_DIR}/third_party/flac/*
  ${PROJECT_SOURCE_DIR}/web/src/*)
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
# The page holds libFLAC and libebur128 compiled in, whose licences ask
# that their notices go with it.
install(FILES ${PROJECT_SOURCE_DIR}/third_party/flac/COPYING.Xiph DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME libFLAC-COPYING.Xiph)
install(FILES ${PROJECT_SOURCE_DIR}/third_party/libebur128/COPYING DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME libebur128-COPYING)

if(REELCALC_BUILD_TESTS)
  # The Record view's WAV files are compared with reelcalc-render's where
  # it is built.
  set(REELCALC_RENDER_ENV "")
  if(TARGET reelcalc-render)
    set(REELCALC_RENDER_ENV ";REELCALC_RENDER_BINARY=$<TARGET_FILE:reelcalc-render>")
  endif()

  # One test per file, each of those that start a browser (they require
  # ./browser) under a lock that keeps two browsers from running at once
  # under ctest -j; a file that needs Node alone runs beside them. (Node's
  # own --test-concurrency is newer than some Node.js that Debian ships.)
  file(GLOB REELCALC_WEB_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/web/*.test.js)
  foreach(test_file IN LISTS REELCALC_WEB_TESTS)
    get_filename_component(test_name ${test_file} NAME_WE)
    add_test(NAME web_page.${test_name} COMMAND ${REELCALC_NODE} --test ${test_file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${test_file})
    file(STRINGS ${test_file} uses_browser REGEX "require\\('\\./browser'\\)")
    if(uses_browser)
      set_tests_properties(web_page.${test_name} PROPERTIES RESOURCE_LOCK chromium)
    endif()
    set_tests_properties(web_page.${test_name} PROPERTIES
      TIMEOUT 900
      ENVIRONMENT "REELCALC_PAGE=${REELCALC_PAGE};REELCALC_BINARY=$<TARGET_FILE:reelcalc>;REELCALC_LIST_BINARY=$<TARGET_FILE:reelcalc-list>;REELCALC_WEB_ARTEFACTS=${PROJECT_BINARY_DIR}/web-artefacts;REELCALC_CHROMIUM=${REELCALC_CHROMIUM}${REELCALC_RENDER_ENV}")
  endforeach()
endif()
