#!/usr/bin/env bash
# Runs a browser test (play.mjs, or the script named first: keep.mjs) against a browser build:
# installs its DevTools client (puppeteer-core from npm, into a cache keyed by package.json; it
# drives the system's chromium), then plays. Other arguments go to the script (--build DIR
# --viewport phone|wide --shots DIR ...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=play.mjs
case "${1:-}" in *.mjs) script="$1"; shift ;; esac
repo=$(cd "$here/../.." && pwd)
build="$repo/build/web"
for ((i = 1; i <= $#; i++)); do [ "${!i}" = --build ] && { j=$((i + 1)); build="${!j}"; }; done
if [ ! -f "$build/tessera.wasm" ]; then
  echo "web test: $build holds no browser build (scripts/web makes it)" >&2
  exit 1
fi
cache="${TESSERA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessera/web}/npm-$(sha256sum "$here/package.json" | cut -c1-12)"
if [ ! -f "$cache/node_modules/puppeteer-core/package.json" ]; then
  mkdir -p "$cache"
  cp "$here/package.json" "$cache/"
  (cd "$cache" && npm install --no-audit --no-fund --loglevel=error >&2)
fi
# Node resolves the client from where the script lies.
cp "$here"/*.mjs "$cache/"
exec node "$cache/$script" --assets "$repo/assets" "$@"
