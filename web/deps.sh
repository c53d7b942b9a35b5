#!/usr/bin/env bash
# Builds the libraries the game links, for wasm, from Debian's source packages, into
#   $TESSERA_WEB_CACHE/<key>/prefix     (default cache: ~/.cache/tessera/web)
# where <key> hashes emcc's version, the pinned source versions and this script, so a second run
# finds them built and returns at once. Sources come through a private apt configuration under the
# cache folder: the machine's own sources list and package lists are never read or changed.
# Prints the prefix on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache="${TESSERA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessera/web}"
mirror="${TESSERA_WEB_MIRROR:-http://deb.debian.org/debian}"
jobs="${TESSERA_WEB_JOBS:-4}"

# Versions of Debian 12's main archive (security updates' sources are not served there).
sources=(
  "zlib=1:1.2.13.dfsg-1"
  "libsdl2=2.26.5+dfsg-1"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "libsdl2-ttf=2.20.1+dfsg-2"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "sqlite3=3.40.1-2+deb12u2"
  "libspng=0.7.3-3"
  "libjpeg-turbo=1:2.1.5-2"
  "giflib=5.2.1-2.5+deb12u1"
  "openssl=3.0.20-1~deb12u2"
)

emver=$(emcc --version | sed -n 1p)  # sed reads it all: head would break the pipe
key=$( { echo "$emver"; printf '%s\n' "${sources[@]}"; cat "$0"; } | sha256sum | cut -c1-16)
root="$cache/$key"
prefix="$root/prefix"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "web deps: $*" >&2; }
mkdir -p "$root/apt/lists/partial" "$root/apt/archives/partial" "$root/src" "$root/build" "$prefix"

# ---- sources, through apt with a configuration of our own
cat >"$root/apt/debian.sources" <<SRC
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
apt_opts=(-o "Dir::Etc::sourcelist=$root/apt/debian.sources" -o Dir::Etc::sourceparts=- -o "Dir::State::Lists=$root/apt/lists"
          -o "Dir::Cache=$root/apt" -o "Dir::State::status=/dev/null" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
[ "$(id -u)" -eq 0 ] || apt_opts=("${apt_opts[@]:0:${#apt_opts[@]}-2}")
log "fetching source package lists"
apt-get -qq "${apt_opts[@]}" update >&2
for s in "${sources[@]}"; do
  name=${s%%=*}
  if [ ! -d "$root/src/$name" ]; then
    log "fetching $s"
    dl="$root/src/.dl-$name"
    rm -rf "$dl"; mkdir -p "$dl"
    (cd "$dl" && apt-get -qq "${apt_opts[@]}" source --download-only "$s" >&2 &&
       dpkg-source --no-check -x ./*.dsc "$root/src/$name" >/dev/null)
    rm -rf "$dl"
  fi
done

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cflags="-O2"
# A first compile checks the toolchain (and acorn for the optimiser) before any configure script
# reads its failure as a harsh compiler.
log "emscripten system libraries"
echo 'int main(void){return 0;}' >"$root/build/warm.c"
emcc -O2 "$root/build/warm.c" -o "$root/build/warm.js" >"$root/build/warm.log" 2>&1 || { cat "$root/build/warm.log" >&2; exit 1; }
cm() {  # cm SRC BUILD [cmake options]: an emcmake build installed into the prefix
  local src=$1 b=$2; shift 2
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_C_FLAGS="$cflags" "$@" >"$b.log" 2>&1 ||
    { tail -40 "$b.log" >&2; return 1; }
  cmake --build "$b" -j "$jobs" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 || { tail -40 "$b.log" >&2; return 1; }
}
B="$root/build"
S="$root/src"
# Each library is built once per cache key; an interrupted run goes on from the first one not finished.
todo() { [ ! -f "$B/$1.done" ]; }
finished() { touch "$B/$1.done"; }

if todo zlib; then
log "zlib"
(cd "$S/zlib" && make distclean >/dev/null 2>&1 || true
 cd "$S/zlib" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$prefix" >"$B/zlib.log" 2>&1 &&
   emmake make -j "$jobs" libz.a install >>"$B/zlib.log" 2>&1) || { tail -40 "$B/zlib.log" >&2; exit 1; }
finished zlib; fi

if todo sdl2; then
log "SDL2"
cm "$S/libsdl2" "$B/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
finished sdl2; fi

if todo freetype; then
log "FreeType"
cm "$S/freetype" "$B/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix"
finished freetype; fi

if todo sdl2ttf; then
log "SDL2_ttf"
cm "$S/libsdl2-ttf" "$B/sdl2-ttf" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2" -Dfreetype_DIR="$prefix/lib/cmake/freetype"
finished sdl2ttf; fi

if todo sdl2mixer; then
log "SDL2_mixer (WAV only: the game's sounds are WAV)"
cm "$S/libsdl2-mixer" "$B/sdl2-mixer" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"
finished sdl2mixer; fi

if todo sqlite; then
log "SQLite"
# The amalgamation is generated by the source tree's own build (its native helper tools); one
# translation unit compiled for wasm without threads and extensions, and without WAL, whose shared
# memory index a browser's file system cannot give: the store keeps its rollback journal.
sqsrc="$S/sqlite3"
if [ ! -f "$B/sqlite/sqlite3.c" ]; then
  mkdir -p "$B/sqlite"
  (cd "$B/sqlite" && "$sqsrc/configure" --disable-tcl >"$B/sqlite.log" 2>&1 && make -j "$jobs" sqlite3.c >>"$B/sqlite.log" 2>&1) ||
    { tail -40 "$B/sqlite.log" >&2; exit 1; }
fi
emcc $cflags -c "$B/sqlite/sqlite3.c" -o "$B/sqlite/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
  -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_WAL=1
emar rcs "$prefix/lib/libsqlite3.a" "$B/sqlite/sqlite3.o"
cp "$B/sqlite/sqlite3.h" "$B/sqlite/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$B/sqlite/sqlite3.h" "$prefix/include/"
finished sqlite; fi

if todo spng; then
log "libspng"
emcc $cflags -c "$S/libspng/spng/spng.c" -o "$B/spng.o" -I"$prefix/include" -DSPNG_STATIC
emar rcs "$prefix/lib/libspng.a" "$B/spng.o"
cp "$S/libspng/spng/spng.h" "$prefix/include/"
finished spng; fi

if todo jpeg; then
log "libjpeg-turbo"
# Its CMake checks misread the sizes of size_t and long under emscripten: wasm32's are 4 bytes.
cm "$S/libjpeg-turbo" "$B/jpeg" -DHAVE_SIZE_T=1 -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=1 -DUNSIGNED_LONG=4 -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON \
  -DWITH_JAVA=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
finished jpeg; fi

if todo gif; then
log "giflib"
mkdir -p "$B/gif"
gifobjs=()
for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
  emcc $cflags -c "$S/giflib/$f.c" -o "$B/gif/$f.o"
  gifobjs+=("$B/gif/$f.o")
done
emar rcs "$prefix/lib/libgif.a" "${gifobjs[@]}"
cp "$S/giflib/gif_lib.h" "$prefix/include/"
finished gif; fi

if todo openssl; then
log "OpenSSL (libcrypto only: the reward seal's AES and random bytes)"
(cd "$S/openssl" && emconfigure ./Configure linux-generic32 no-asm no-shared no-threads no-dso no-engine no-sock \
   no-afalgeng no-tests no-ui-console --prefix="$prefix" --openssldir=/ssl CROSS_COMPILE= \
   CFLAGS="$cflags" >"$B/openssl.log" 2>&1 &&
 emmake make CROSS_COMPILE= -j "$jobs" build_generated libcrypto.a >>"$B/openssl.log" 2>&1) || { tail -40 "$B/openssl.log" >&2; exit 1; }
cp "$S/openssl/libcrypto.a" "$prefix/lib/"
cp -r "$S/openssl/include/openssl" "$prefix/include/"
finished openssl; fi

# JSON is header-only: the same Debian version the native build uses.
cp -r /usr/include/nlohmann "$prefix/include/"

touch "$prefix/.complete"
log "built into $prefix"
echo "$prefix"
