#!/usr/bin/env bash
# Checks tessane-cli on JPEG and GIF files that other programs made (those that
# Debian packages ship, or those under the directories given), against
# exiftool, jhead, Pillow, giflib and gifsicle. Not part of the CI: it installs
# the readers and a few packages that ship images, and takes some minutes.
#   scripts/check-real-files.sh [--cli PATH] [--limit N] [DIR...]
# Without --cli it uses build/dev/bin/tessane-cli (the sanitizer build, so
# that a memory fault on a real file shows too).
set -euo pipefail
cd "$(dirname "$0")/.."

readers=(libimage-exiftool-perl exiv2 jhead gifsicle libgif-dev python3-pil)
images=(imagemagick-6-doc famfamfam-flag-gif golang-github-rwcarlsen-goexif-dev golang-golang-x-image-dev)
missing=()
for p in "${readers[@]}" "${images[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

args=("$@")
case " $* " in *" --cli "*) ;; *) args=(--cli build/dev/bin/tessane-cli "${args[@]}") ;; esac
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}"
exec /usr/bin/python3 scripts/check_real_files.py "${args[@]}"
