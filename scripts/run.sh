#!/usr/bin/env bash
# Installs what building and running need, builds the programs into
# build/release and starts the editor on the files given (default: a sample
# image). Works from any folder: file names are taken relative to the folder
# it was started in. Without a display it shows the files' comments with
# tessane-cli instead.
set -euo pipefail

# Make relative file names absolute before leaving the caller's folder.
# Options pass unchanged; after "--" every argument is a file name.
args=()
files=()
options_end=0
for arg in "$@"; do
    if [ "$options_end" -eq 0 ] && [ "$arg" = "--" ]; then
        options_end=1
        args+=("$arg")
        continue
    fi
    if [ "$options_end" -eq 0 ] && [[ $arg == -* ]]; then
        args+=("$arg")
        continue
    fi
    [[ $arg == /* ]] || arg="$PWD/$arg"
    args+=("$arg")
    files+=("$arg")
done

cd "$(dirname "$0")/.."
root="$(pwd)"
if [ $# -eq 0 ]; then
    args=("$root/samples/sakura.jpg")
    files=("${args[@]}")
fi

scripts/install-deps.sh packages-run.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSANE_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ ${#files[@]} -gt 0 ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset), so the editor cannot open a window."
    echo "Showing the comments with tessane-cli instead:"
    echo
    exec build/release/bin/tessane-cli show -- "${files[@]}"
fi
exec build/release/bin/tessane "${args[@]}"
