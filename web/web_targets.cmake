# The browser build's page: tessera.js + tessera.wasm + tessera.data (the assets, packed), and
# index.html beside them, in the build folder (scripts/web builds in build/web-build and copies
# what is served into build/web).
add_executable(tessera app/browser/main.cpp app/gallery_scene.cpp)
target_link_libraries(tessera PRIVATE tessera_game)
set_target_properties(tessera PROPERTIES SUFFIX ".js")
set(TESSERA_WEB_EXPORTS "_main,_tessera_web_back,_tessera_web_file,_tessera_web_page_shown,_tessera_web_storage_problem,_tessera_web_probe,_tessera_web_bare_frame_ms")
target_link_options(tessera PRIVATE
  "SHELL:--preload-file ${TESSERA_ASSETS_DIR}@/assets"
  "SHELL:--exclude-file ${TESSERA_ASSETS_DIR}/CREDITS.md"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/shell.js"
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sMAX_WEBGL_VERSION=2
  -sFORCE_FILESYSTEM=1
  # SDL's audio and its timing calls use these from emscripten's own library.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json"
  "-sEXPORTED_FUNCTIONS=${TESSERA_WEB_EXPORTS}"
  "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ccall,cwrap,UTF8ToString,addRunDependency,removeRunDependency")
set_property(TARGET tessera APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.js")
configure_file(web/index.html "${CMAKE_BINARY_DIR}/index.html" COPYONLY)
