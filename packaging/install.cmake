# Install layout: the game in bin/, its assets in share/tessera/ (found from bin/ at run time),
# and what a desktop needs to list it: a launcher entry, icons, AppStream metadata, a man page,
# and a README for the player.
# Debian's games policy moves the game and its assets:
#   -DCMAKE_INSTALL_BINDIR=games -DTESSERA_INSTALL_ASSETDIR=share/games/tessera
set(TESSERA_APP_ID games.tarnwick.tessera)
set(TESSERA_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TESSERA_INSTALL_ASSETDIR "${CMAKE_INSTALL_DATADIR}/tessera"
    CACHE STRING "Where the game's assets are installed: relative to the prefix, or absolute")

# The game looks for its assets relative to its own folder, so the prefix can move (a scratch
# root, a relocated tree) as long as both keep their places in it.
if(IS_ABSOLUTE "${TESSERA_INSTALL_ASSETDIR}")
  set(TESSERA_INSTALL_FULL_ASSETDIR "${TESSERA_INSTALL_ASSETDIR}")
else()
  set(TESSERA_INSTALL_FULL_ASSETDIR "${CMAKE_INSTALL_PREFIX}/${TESSERA_INSTALL_ASSETDIR}")
endif()
file(RELATIVE_PATH TESSERA_ASSETS_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${TESSERA_INSTALL_FULL_ASSETDIR}")
set_property(SOURCE engine/io/asset_dir.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             TESSERA_INSTALLED_ASSETS="${TESSERA_ASSETS_FROM_BIN}")

install(TARGETS tessera RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${TESSERA_INSTALL_ASSETDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/settings.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(${TESSERA_PACKAGING}/${TESSERA_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${TESSERA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TESSERA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${TESSERA_PACKAGING}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The player's README (the repository's own is for its developers).
install(FILES ${TESSERA_PACKAGING}/README.user.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md)

# The man page and the launcher entry name the installed game, assets and docs, so they are
# written at install time, when the prefix given to `cmake --install` is known.
install(CODE "
  set(TESSERA_PATHS_SOURCE \"${TESSERA_PACKAGING}\")
  set(TESSERA_PATHS_BINARY \"${CMAKE_BINARY_DIR}/packaging\")
  set(TESSERA_APP_ID \"${TESSERA_APP_ID}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(TESSERA_DIR_BIN \"${CMAKE_INSTALL_BINDIR}\")
  set(TESSERA_DIR_DOC \"${CMAKE_INSTALL_DOCDIR}\")
  set(TESSERA_DIR_ASSET \"${TESSERA_INSTALL_ASSETDIR}\")
  set(TESSERA_DIR_MAN \"${CMAKE_INSTALL_MANDIR}\")
  set(TESSERA_DIR_DATA \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${TESSERA_PACKAGING}/install_paths.cmake)
