# Run by `cmake --install` (install(SCRIPT) in install.cmake): writes the files that name the
# install's own paths, the man page and the launcher entry, with the prefix given to the install
# rather than the one the build was configured with. DESTDIR (a staging root) is not part of them.
# Set before it runs: TESSERA_PATHS_SOURCE, TESSERA_PATHS_BINARY, TESSERA_APP_ID, PROJECT_VERSION
# and the install folders TESSERA_DIR_{BIN,DOC,ASSET,MAN,DATA}, each relative to the prefix or absolute.
foreach(dir BIN DOC ASSET MAN DATA)
  if(IS_ABSOLUTE "${TESSERA_DIR_${dir}}")
    set(TESSERA_FULL_${dir} "${TESSERA_DIR_${dir}}")
  else()
    set(TESSERA_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${TESSERA_DIR_${dir}}")
  endif()
endforeach()
set(CMAKE_INSTALL_FULL_DOCDIR "${TESSERA_FULL_DOC}")
set(installed_assets "${TESSERA_FULL_ASSET}")
# The desktop starts the game with its own search path (systemd's has no /usr/games): by its path.
set(TESSERA_INSTALL_FULL_EXEC "${TESSERA_FULL_BIN}/tessera")

configure_file("${TESSERA_PATHS_SOURCE}/tessera.6" "${TESSERA_PATHS_BINARY}/installed/tessera.6" @ONLY)
configure_file("${TESSERA_PATHS_SOURCE}/${TESSERA_APP_ID}.desktop" "${TESSERA_PATHS_BINARY}/installed/${TESSERA_APP_ID}.desktop" @ONLY)
file(INSTALL "${TESSERA_PATHS_BINARY}/installed/tessera.6" DESTINATION "${TESSERA_FULL_MAN}/man6")
file(INSTALL "${TESSERA_PATHS_BINARY}/installed/${TESSERA_APP_ID}.desktop" DESTINATION "${TESSERA_FULL_DATA}/applications")
