#!/bin/sh
# reuse lint over the files the repository holds (tracked or staged), so that what a run leaves in
# the tree (a screenshot, a recording) is not taken for one of the project's files. Outside a git
# checkout (an unpacked tarball) the tree is linted as it stands.
#   reuse_lint.sh REUSE ROOT
set -eu
reuse=$1
root=$2
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  exec "$reuse" --root "$root" lint
fi
copy=$(mktemp -d "${TMPDIR:-/tmp}/tessera-reuse.XXXXXX")
trap 'rm -rf "$copy"' EXIT
# A tracked file deleted in the working tree is skipped (it is on its way out).
git -C "$root" ls-files -z | tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$copy" -xf -
"$reuse" --root "$copy" lint
