#!/usr/bin/env bash
# Runs the browser test (play.mjs) against a browser build: installs its DevTools client
# (puppeteer-core from npm, into a cache keyed by package.json; it drives the system's chromium),
# then plays. Arguments go to play.mjs (--build DIR --viewport phone|wide --shots DIR ...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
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
cp "$here/play.mjs" "$cache/play.mjs"
exec node "$cache/play.mjs" --assets "$repo/assets" "$@"
