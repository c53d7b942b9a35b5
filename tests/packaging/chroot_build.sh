#!/bin/sh
# Builds the source package in a clean Debian root that holds only the build essentials and the
# package's Build-Depends, as a build daemon would, installs the result there with apt and starts
# the game through its desktop entry with systemd's search path. The root is made with mmdebstrap
# from Debian's packages and cached as a tarball named after the suite, the architecture and the
# Build-Depends, so a change to those makes a new one:
#   ${XDG_CACHE_HOME:-~/.cache}/tessera/chroot-SUITE-ARCH-KEY.tar.zst
# Needs root (mmdebstrap's root mode, chroot, mounts) and the Debian mirror; exits 77 (skipped)
# without them.
#   chroot_build.sh SOURCE [SUITE]     TESSERA_CHROOT_JOBS: build jobs (default 4)
set -eu
source=$(realpath "$1")
suite=${2:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
mirror=${TESSERA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
jobs=${TESSERA_CHROOT_JOBS:-4}
if [ "$(id -u)" -ne 0 ]; then
  echo "chroot_build: needs root (mmdebstrap's root mode, chroot)"
  exit 77
fi
for tool in mmdebstrap zstd unshare; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "chroot_build: $tool is not installed (scripts/setup installs it)"
    exit 77
  }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessera-chroot.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
started=$(date +%s)
say() { echo "chroot_build: $* ($(($(date +%s) - started)) s)"; }

"$source/scripts/package" --source "$scratch/src" >"$scratch/source.log" 2>&1 || {
  cat "$scratch/source.log" >&2
  exit 1
}
dsc=$(ls "$scratch"/src/*.dsc)
say "source package $(basename "$dsc")"

# The Build-Depends as the source package states them (one field, possibly folded).
build_depends=$(awk '/^Build-Depends:/ { p = 1; print; next } p && /^ / { print; next } { p = 0 }' "$dsc")
arch=$(dpkg --print-architecture)
key=$(printf '%s\n' "$suite" "$arch" "$mirror" "$build_depends" | sha256sum | cut -c1-16)
cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/tessera
cache=$cache_dir/chroot-$suite-$arch-$key.tar.zst
if [ ! -s "$cache" ]; then
  mkdir -p "$cache_dir"
  partial=$cache_dir/partial-$key.tar.zst  # mmdebstrap picks the format by the name's ending
  # The build essentials (buildd variant), then exactly what the source package asks for.
  mmdebstrap --quiet --variant=buildd --mode=root \
    --customize-hook="copy-in $dsc /root" \
    --customize-hook="chroot \"\$1\" apt-get build-dep -y --no-install-recommends /root/$(basename "$dsc")" \
    --customize-hook='rm -f "$1"/root/*.dsc' \
    "$suite" "$partial" "$mirror" >"$scratch/mmdebstrap.log" 2>&1 || {
    tail -n 40 "$scratch/mmdebstrap.log" >&2
    rm -f "$partial"
    exit 1
  }
  mv "$partial" "$cache"
  say "made the build root $cache"
else
  say "the build root is cached: $cache"
fi

root=$scratch/root
mkdir "$root"
tar --zstd -xf "$cache" -C "$root"
mkdir -p "$root/build"
cp "$scratch"/src/tessera_* "$root/build/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Mounts live in a namespace of their own and go with it.
cat >"$scratch/inside.sh" <<EOF
set -eu
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
chroot "$root" sh -eu -c '
  cd /build
  dpkg-source -x $(basename "$dsc") tessera
  cd tessera
  DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc -b
' >"$scratch/build.log" 2>&1 || { tail -n 60 "$scratch/build.log" >&2; exit 1; }
echo "chroot_build: built \$(ls "$root"/build/*.deb | wc -l) packages"
chroot "$root" sh -eu -c '
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends /build/tessera_*_$arch.deb
' >"$scratch/install.log" 2>&1 || { tail -n 40 "$scratch/install.log" >&2; exit 1; }
# The desktop entry starts the game by its Exec line with systemd's default search path.
exec_line=\$(sed -n 's/^Exec=//p' "$root/usr/share/applications/games.tarnwick.tessera.desktop")
echo "chroot_build: the desktop entry runs \$exec_line"
chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/player \
  sh -eu -c "mkdir -p /tmp/player && cd /tmp/player && \$exec_line --version && \
             \$exec_line --headless --frames 120 --screenshot /tmp/player/shot.png"
test -s "$root/tmp/player/shot.png"
EOF
unshare --mount --propagation private sh "$scratch/inside.sh"
say "built from the source package in a clean $suite root, installed with apt, started from its desktop entry"
