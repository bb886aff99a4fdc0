#!/usr/bin/env bash
# Every command and option that tessane-cli's --help shows is offered by the
# bash completion and described in the manual page; every option of the
# editor's --help is described in its manual page.
#   docs_cover_help_test.sh PACKAGING_DIR PATH/TO/tessane-cli [PATH/TO/tessane]
set -uo pipefail
cli="$2"
editor="${3:-}"
manual="$1/tessane-cli.1.in"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck source=/dev/null
source "$1/tessane-cli.bash" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What the completion offers for the last of the given words.
offered() {
    COMP_WORDS=(tessane-cli "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _tessane_cli tessane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}
# The names column of a help text's options section: descriptions and the
# footer name options only in passing, some of other commands.
# An option line begins with its names ("-h,--help", "-h, --help", "--text TEXT").
options_section() { sed -n '/^Options:/,/^$/p' | awk '{ for (i = 1; i <= NF && $i ~ /^-/; i++) print $i }'; }
long_options() { grep -oE -- '(^|[ ,])--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+' | sort -u; }
short_options() { grep -oE -- '(^|[ ,])-[A-Za-z]\b' | grep -oE -- '-[A-Za-z]' | sort -u; }
# Whether a manual names the option, spelt as roff wants (every hyphen
# escaped) and not as a part of a longer option (-v inside --version).
in_manual() {
    local pattern
    pattern="$(sed 's/-/\\\\-/g' <<<"$1")"
    grep -qE -- "(^|[^-a-z0-9\\])$pattern([^-a-z0-9\\]|\$)" "${2:-$manual}"
}

top_help="$("$cli" --help)" || fail "tessane-cli --help failed"
mapfile -t commands < <(sed -n '/^Subcommands:/,/^$/p' <<<"$top_help" | awk 'NR > 1 && NF { print $1 }')
[ ${#commands[@]} -gt 0 ] || fail "no commands found in tessane-cli --help"

first_words="$(offered "")"
for option in $(long_options < <(options_section <<<"$top_help")); do
    grep -qx -- "$option" <<<"$first_words" || fail "completion does not offer $option"
    in_manual "$option" || fail "manual does not describe $option"
done

for command in "${commands[@]}"; do
    grep -qx -- "$command" <<<"$first_words" || fail "completion does not offer the command $command"
    grep -qE "^\.BI? $command( |$)" "$manual" || fail "manual does not describe the command $command"
    help="$("$cli" "$command" --help | options_section)" || fail "tessane-cli $command --help failed"
    completed="$(offered "$command" --)"
    for option in $(long_options <<<"$help"); do
        grep -qx -- "$option" <<<"$completed" || fail "completion does not offer $command $option"
        in_manual "$option" || fail "manual does not describe $command $option"
    done
    for option in $(short_options <<<"$help"); do
        in_manual "$option" || fail "manual does not describe $command $option"
    done
    # An option with a fixed set of values ("--encoding ENCODING:{utf-8,keep}")
    # completes to exactly those values, and the manual names each.
    while read -r option values; do
        expected="$(tr ',' '\n' <<<"$values" | sort)"
        [ "$(offered "$command" "$option" "" | sort)" = "$expected" ] ||
            fail "completion of $command $option does not offer exactly: $values"
        for value in $(tr ',' ' ' <<<"$values"); do
            in_manual "$value" || fail "manual does not describe the value $value of $command $option"
        done
    done < <("$cli" "$command" --help | sed -n '/^Options:/,/^$/p' |
        sed -nE 's/^ +(--[a-z0-9-]+) [A-Z_]+:\{([^}]*)\}.*/\1 \2/p')
done

if [ -n "$editor" ]; then
    # The editor answers --help without a window; the time limit catches one
    # that opens a window instead.
    editor_help="$(QT_QPA_PLATFORM=offscreen timeout 30 "$editor" --help)" || fail "tessane --help failed"
    editor_options="$(options_section <<<"$editor_help")"
    [ -n "$editor_options" ] || fail "no options found in tessane --help"
    for option in $(long_options <<<"$editor_options") $(short_options <<<"$editor_options"); do
        in_manual "$option" "$1/tessane.1.in" || fail "the editor's manual does not describe $option"
    done
fi

[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "the manuals and the completion cover the programs' --help"
