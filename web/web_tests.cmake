# The browser tests play build/web (scripts/web makes it) in headless Chromium, on a phone-shaped
# page by touch and on a wide one with the mouse. They are registered only when that build exists
# or TESSERA_WEB_TESTS says so, so the everyday suite never needs emscripten or a browser.
option(TESSERA_WEB_TESTS "Register the browser tests (label web) even before build/web exists" OFF)
if(TESSERA_WEB_TESTS OR EXISTS "${CMAKE_SOURCE_DIR}/build/web/tessera.wasm")
  foreach(viewport phone wide)
    add_test(NAME web_${viewport}
             COMMAND "${CMAKE_SOURCE_DIR}/web/test/run.sh" --build "${CMAKE_SOURCE_DIR}/build/web" --viewport ${viewport}
                     --shots "${CMAKE_BINARY_DIR}/web-shots" --report "${CMAKE_BINARY_DIR}/web-shots/${viewport}-report.json")
    # One browser at a time: each draws in software (swiftshader).
    set_tests_properties(web_${viewport} PROPERTIES LABELS web TIMEOUT 600 RESOURCE_LOCK tessera_browser COST 200)
  endforeach()
  # Leaving the page, the browser's storage failing, two tabs: nothing painted is lost.
  add_test(NAME web_keep
           COMMAND "${CMAKE_SOURCE_DIR}/web/test/run.sh" keep.mjs --build "${CMAKE_SOURCE_DIR}/build/web" --shots "${CMAKE_BINARY_DIR}/web-shots")
  set_tests_properties(web_keep PROPERTIES LABELS web TIMEOUT 600 RESOURCE_LOCK tessera_browser COST 200)
endif()
