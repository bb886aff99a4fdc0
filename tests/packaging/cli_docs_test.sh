#!/usr/bin/env bash
# Every command and option that tessane-cli's --help shows is offered by the
# bash completion and described in the manual page.
#   cli_docs_test.sh PATH/TO/tessane-cli PACKAGING_DIR
set -uo pipefail
cli="$1"
manual="$2/tessane-cli.1.in"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck source=/dev/null
source "$2/tessane-cli.bash" || exit 1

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
# The options section of a help text (its footer names options only in passing).
options_section() { sed -n '/^Options:/,/^$/p'; }
long_options() { grep -oE -- '(^|[ ,])--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+' | sort -u; }
short_options() { grep -oE -- '(^|[ ,])-[A-Za-z]\b' | grep -oE -- '-[A-Za-z]' | sort -u; }
# The roff spelling of an option: every hyphen escaped.
roff() { sed 's/-/\\-/g' <<<"$1"; }
in_manual() { grep -qF -- "$(roff "$1")" "$manual"; }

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
done

[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "tessane-cli's manual and completion cover its --help"
