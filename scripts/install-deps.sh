#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks from the named package lists
# in scripts/ (default: packages-run.txt and packages.txt, everything a build,
# the tests and the packaging check need).
#   scripts/install-deps.sh packages-run.txt   # only building and running
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(packages-run.txt packages.txt)

packages=()
for list in "${lists[@]}"; do
    mapfile -t -O "${#packages[@]}" packages < <(grep -v '^\s*#' "$here/$list" | grep -v '^\s*$')
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
