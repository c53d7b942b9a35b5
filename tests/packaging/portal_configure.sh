#!/bin/sh
# A Linux build without libsystemd is refused at configure time, naming the package and the switch
# that builds without the desktop's dark preference, and that switch configures. pkg-config is
# wrapped so that libsystemd looks missing; everything else is the machine's.
#   portal_configure.sh CMAKE SOURCE
set -eu
cmake=$1
source=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessera-portal.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
real=$(command -v pkg-config)
cat >"$scratch/pkg-config" <<WRAP
#!/bin/sh
for a in "\$@"; do
  case "\$a" in libsystemd*) exit 1 ;; esac
done
exec "$real" "\$@"
WRAP
chmod +x "$scratch/pkg-config"
configure() {
  "$cmake" -S "$source" -B "$scratch/build-$1" -G Ninja -DPKG_CONFIG_EXECUTABLE="$scratch/pkg-config" \
    -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_BENCH=OFF -DTESSERA_BUILD_TOOLS=OFF "$@"
}
if configure refused >"$scratch/refused.log" 2>&1; then
  echo "configured without libsystemd and without being asked to:" >&2
  cat "$scratch/refused.log" >&2
  exit 1
fi
for said in "libsystemd-dev" "TESSERA_DESKTOP_PORTAL=OFF"; do
  grep -q "$said" "$scratch/refused.log" || {
    echo "the refusal does not name $said:" >&2
    cat "$scratch/refused.log" >&2
    exit 1
  }
done
if ! configure asked -DTESSERA_DESKTOP_PORTAL=OFF >"$scratch/asked.log" 2>&1; then
  echo "-DTESSERA_DESKTOP_PORTAL=OFF does not configure:" >&2
  cat "$scratch/asked.log" >&2
  exit 1
fi
grep -q "TESSERA_HAVE_SDBUS" "$scratch/build-asked/build.ninja" && {
  echo "built with sd-bus although libsystemd is missing" >&2
  exit 1
}
echo "portal_configure: refused without libsystemd, configured with TESSERA_DESKTOP_PORTAL=OFF"
