# Install layout: the game in bin/, its assets in share/tessera/ (found from bin/ at run time),
# and what a desktop needs to list it: a launcher entry, icons, AppStream metadata, a man page.
set(TESSERA_APP_ID com.tarnwick.tessera)
set(TESSERA_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS tessera RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessera)

configure_file(${TESSERA_PACKAGING}/${TESSERA_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${TESSERA_APP_ID}.metainfo.xml @ONLY)
configure_file(${TESSERA_PACKAGING}/tessera.6 ${CMAKE_BINARY_DIR}/packaging/tessera.6 @ONLY)

install(FILES ${TESSERA_PACKAGING}/${TESSERA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TESSERA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${TESSERA_PACKAGING}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tessera.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/docs/settings.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
