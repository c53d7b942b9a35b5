# The browser build (emcmake): the libraries come from the wasm prefix web/deps.sh builds, as
# imported targets of the same names the native build gets from its packages, so the targets
# below are declared once for both.
set(TESSERA_WEB_PREFIX "" CACHE PATH "The wasm libraries built by web/deps.sh")
if(NOT IS_DIRECTORY "${TESSERA_WEB_PREFIX}/lib")
  message(FATAL_ERROR "TESSERA_WEB_PREFIX must name the prefix web/deps.sh built (scripts/web does this)")
endif()
set(P "${TESSERA_WEB_PREFIX}")
function(tessera_web_lib target)
  add_library(${target} INTERFACE IMPORTED)
  set(libs)
  foreach(l ${ARGN})
    list(APPEND libs "${P}/lib/${l}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${P}/include;${P}/include/SDL2"
                                             INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()
# The order is the link order: each library before the ones it uses.
tessera_web_lib(PkgConfig::SDL2 libSDL2_mixer.a libSDL2_ttf.a libfreetype.a libSDL2.a libz.a)
tessera_web_lib(PkgConfig::SPNG libspng.a libz.a)
tessera_web_lib(PkgConfig::TURBOJPEG libturbojpeg.a)
tessera_web_lib(GIF::GIF libgif.a)
tessera_web_lib(SQLite::SQLite3 libsqlite3.a)
tessera_web_lib(OpenSSL::Crypto libcrypto.a)
tessera_web_lib(nlohmann_json::nlohmann_json)
target_compile_definitions(PkgConfig::SPNG INTERFACE SPNG_STATIC)
# Left out in the browser: the web requests go through the browser (engine/platform/browser), and
# there are no threads.
add_library(CURL::libcurl INTERFACE IMPORTED)
add_library(OpenSSL::SSL INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)
set(TESSERA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(TESSERA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
# What emscripten 3.1.6's libc++ lacks of C++20 (coroutines by their standard names, bit_cast,
# floating-point from_chars), filled in for the game's sources.
include_directories(BEFORE "${CMAKE_SOURCE_DIR}/web/include")
add_compile_options(-Wno-deprecated-experimental-coroutine)
