# Installing Scribeplot as any Linux program is installed (cmake --install,
# default prefix /usr/local): the programs, the desktop entry, the icon in the
# hicolor theme (SVG and PNG sizes), the man pages (compressed, as Debian
# keeps them).
include(GNUInstallDirs)

foreach(program scribeplot scribeplot-render scribeplot-clipview)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The desktop entry and the icon go with the desktop program (not in a
# headless build, SCRIBEPLOT_DESKTOP=OFF).
if(TARGET scribeplot)
  install(FILES ${CMAKE_SOURCE_DIR}/data/scribeplot.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Software centres list the program from its AppStream metainfo.
  install(FILES ${CMAKE_SOURCE_DIR}/data/org.scribeplot.Scribeplot.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

find_program(GZIP_PROGRAM gzip REQUIRED)
set(SCRIBEPLOT_MAN_PAGES scribeplot-render.1)
if(TARGET scribeplot)
  list(APPEND SCRIBEPLOT_MAN_PAGES scribeplot.1)
endif()
if(TARGET scribeplot-clipview)
  list(APPEND SCRIBEPLOT_MAN_PAGES scribeplot-clipview.1)
endif()
set(compressed_pages)
foreach(page ${SCRIBEPLOT_MAN_PAGES})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  # -n: no name or time in the header, so that the same page gives the same bytes.
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/data/man/${page} > ${out}
                     DEPENDS ${CMAKE_SOURCE_DIR}/data/man/${page} VERBATIM)
  list(APPEND compressed_pages ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completions of scribeplot-render, where bash-completion, zsh and fish
# look for those of packaged programs.
if(TARGET scribeplot-render)
  install(FILES ${CMAKE_SOURCE_DIR}/data/completions/scribeplot-render.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME scribeplot-render)
  install(FILES ${CMAKE_SOURCE_DIR}/data/completions/_scribeplot-render
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${CMAKE_SOURCE_DIR}/data/completions/scribeplot-render.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()
