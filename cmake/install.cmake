# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]   the programs built (reelcalc,
#                                          reelcalc-list and reelcalc-render),
#                                          their manual pages and the example
#                                          lists
#   (cd build && cpack -G DEB)             reelcalc_<version>_<arch>.deb
#
# The version is the one of project() in the top-level CMakeLists.txt; the
# program prints it with --version and the package carries it.

include(GNUInstallDirs)

# The programs the build made (cmake/programs.cmake), each with its page.
set(REELCALC_PROGRAMS reelcalc)
foreach(program reelcalc-list reelcalc-render)
  if(TARGET ${program})
    list(APPEND REELCALC_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${REELCALC_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as man expects them on Debian.
find_program(GZIP_PROGRAM gzip)
foreach(page ${REELCALC_PROGRAMS})
  set(page_source ${PROJECT_SOURCE_DIR}/doc/${page}.1)
  if(GZIP_PROGRAM)
    set(page_gz ${PROJECT_BINARY_DIR}/${page}.1.gz)
    add_custom_command(
      OUTPUT ${page_gz}
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${page_source} > ${page_gz}
      DEPENDS ${page_source}
      COMMENT "Compressing the manual page ${page}.1"
      VERBATIM)
    list(APPEND REELCALC_MANPAGES_GZ ${page_gz})
    install(FILES ${page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${page_source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(GZIP_PROGRAM)
  add_custom_target(manpage ALL DEPENDS ${REELCALC_MANPAGES_GZ})
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES
    examples/c60-side.txt
    examples/c90-side.txt
    examples/c46-both-sides.txt
    examples/forty-songs.txt
    examples/windows-crlf.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME reelcalc)
set(CPACK_PACKAGE_VENDOR "reelcalc")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "plan the sides of a tape: the sets of songs that fill them")
set(CPACK_PACKAGE_DESCRIPTION
  "reelcalc reads a song list (a stop count, the shortest and the longest\n\
total time of a side, and the songs with their playing times) and reports\n\
the combinations of songs whose total lies in that window: every one, the\n\
best fits first, or only how many there are, for one side or for both\n\
sides of a tape at once, with a pause between songs if asked. Songs\n\
marked with a star must be in every combination. With --playlists it\n\
writes an M3U8 playlist of each planned side, to record it from a player.\n\
.\n\
reelcalc-list writes such a song list from audio files, folders, M3U\n\
playlists and CUE sheets, with titles and playing times from the files.\n\
.\n\
reelcalc-render records each planned side in one go: the side's playlist\n\
rendered into one FLAC or WAV file with the exact pauses, gapless lengths\n\
and, on request, matched loudness, checked against the side's window.")
set(REELCALC_MAINTAINER "reelcalc maintainers <reelcalc@localhost>" CACHE STRING
  "Maintainer field of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT "${REELCALC_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries the programs link (the C and C++ ones, TagLib's
# for reelcalc-list, FFmpeg's, libebur128's and libFLAC's for
# reelcalc-render), found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
