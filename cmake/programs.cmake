# The programs beside reelcalc that need libraries of their own, each built
# where its libraries are there, as the page is (cmake/web.cmake):
#
#   -DREELCALC_BUILD_LIST=AUTO|ON|OFF     reelcalc-list: TagLib and libmpg123
#   -DREELCALC_BUILD_RENDER=AUTO|ON|OFF   reelcalc-render: FFmpeg's libraries,
#                                         libebur128 and libFLAC
#
# AUTO (the default) builds the program when pkg-config finds all it needs,
# else leaves it out and says so in the one line that names the programs
# built; ON makes its libraries required (what is missing stops the
# configure); OFF leaves it out. reelcalc itself needs none of them.
# REELCALC_LIST_BUILT and REELCALC_RENDER_BUILT tell the rest of the build.

find_package(PkgConfig QUIET)

set(reelcalc_built reelcalc)
set(reelcalc_left_out)
set(reelcalc_install_note "")

# reelcalc_needs(PART NAME PACKAGE PREFIX MODULE...): the program of PART
# (LIST or RENDER) needs the library NAME, Debian's and Ubuntu's PACKAGE,
# which pkg-config finds by its MODULEs as the target PkgConfig::PREFIX.
macro(reelcalc_needs part name package prefix)
  if(PkgConfig_FOUND)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
    if(NOT ${prefix}_FOUND)
      list(APPEND reelcalc_${part}_missing "${name}")
      list(APPEND reelcalc_${part}_packages ${package})
    endif()
  endif()
endmacro()

# reelcalc_optional_program(PART PROGRAM): whether PROGRAM is built, by
# REELCALC_BUILD_PART and what reelcalc_needs found missing, into
# REELCALC_PART_BUILT.
macro(reelcalc_optional_program part program)
  set(REELCALC_BUILD_${part} AUTO CACHE STRING
      "Build ${program}: AUTO (where its libraries are there), ON (required) or OFF")
  set_property(CACHE REELCALC_BUILD_${part} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${REELCALC_BUILD_${part}}" reelcalc_wanted)
  if(NOT PkgConfig_FOUND)
    set(reelcalc_${part}_missing pkg-config)
    set(reelcalc_${part}_packages pkg-config)
  endif()
  set(REELCALC_${part}_BUILT OFF)
  if(NOT reelcalc_wanted STREQUAL "AUTO" AND NOT REELCALC_BUILD_${part})
    list(APPEND reelcalc_left_out "${program} (REELCALC_BUILD_${part}=OFF)")
  elseif(reelcalc_${part}_missing)
    # "A", "A and B", "A, B and C"
    set(reelcalc_missing_text "${reelcalc_${part}_missing}")
    list(POP_BACK reelcalc_missing_text reelcalc_last)
    list(JOIN reelcalc_missing_text ", " reelcalc_missing_text)
    if(reelcalc_missing_text)
      string(APPEND reelcalc_missing_text " and ")
    endif()
    string(APPEND reelcalc_missing_text "${reelcalc_last}")
    list(JOIN reelcalc_${part}_packages " " reelcalc_packages_text)
    if(NOT reelcalc_wanted STREQUAL "AUTO")
      message(FATAL_ERROR "${program} needs ${reelcalc_missing_text} (Debian and Ubuntu: "
                          "${reelcalc_packages_text}): scripts/install-deps installs them. Or "
                          "configure with -DREELCALC_BUILD_${part}=AUTO to build ${program} only "
                          "where all it needs is there, or OFF to leave it out.")
    endif()
    string(CONCAT reelcalc_entry "${program}, which needs ${reelcalc_missing_text} "
                  "(Debian and Ubuntu: ${reelcalc_packages_text})")
    list(APPEND reelcalc_left_out "${reelcalc_entry}")
    set(reelcalc_install_note " (scripts/install-deps installs what is missing)")
  else()
    set(REELCALC_${part}_BUILT ON)
    list(APPEND reelcalc_built ${program})
  endif()
endmacro()

reelcalc_needs(LIST TagLib libtag1-dev TAGLIB taglib)
reelcalc_needs(LIST libmpg123 libmpg123-dev MPG123 libmpg123)
reelcalc_optional_program(LIST reelcalc-list)

reelcalc_needs(RENDER "FFmpeg's libraries"
               "libavformat-dev libavcodec-dev libswresample-dev libavutil-dev" FFMPEG
               libavformat libavcodec libswresample libavutil)
reelcalc_needs(RENDER libebur128 libebur128-dev EBUR128 libebur128)
reelcalc_needs(RENDER libFLAC libflac-dev LIBFLAC flac)
reelcalc_optional_program(RENDER reelcalc-render)

# The one line: what is built, and what is not and why.
list(JOIN reelcalc_built ", " reelcalc_built_text)
if(reelcalc_left_out)
  list(JOIN reelcalc_left_out "; " reelcalc_left_out_text)
  set(reelcalc_untested "")
  if(REELCALC_RENDER_BUILT AND NOT REELCALC_LIST_BUILT AND REELCALC_BUILD_TESTS)
    set(reelcalc_untested "; reelcalc-render's tests, which run reelcalc-list, are not built")
  endif()
  message(STATUS "The programs built: ${reelcalc_built_text}; not ${reelcalc_left_out_text}"
                 "${reelcalc_untested}${reelcalc_install_note}")
else()
  message(STATUS "The programs built: ${reelcalc_built_text}")
endif()
