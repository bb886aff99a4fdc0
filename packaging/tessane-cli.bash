# bash completion for tessane-cli                          -*- shell-script -*-

_tessane_cli_options() {
    local walk="-r --recursive --follow-links"
    local save="--backup --no-backup --keep-backup -P --preserve-mtime --no-preserve-mtime -n --dry-run
                -q --quiet -v --verbose"
    case $1 in
        show) echo "--json --csv --by-content --by-extension $walk" ;;
        get) echo "--by-content --by-extension" ;;
        set) echo "--text --text-file --stdin --from-json --from-csv --encoding
                   --by-content --by-extension $walk $save" ;;
        clear) echo "--by-content --by-extension $walk $save" ;;
        plugins) echo "--json" ;;
    esac
}

_tessane_cli() {
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            show | get | set | clear | plugins)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "show get set clear plugins --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --text)
            return # free text
            ;;
        --text-file)
            _filedir
            return
            ;;
        --from-json)
            _filedir json
            return
            ;;
        --from-csv)
            _filedir csv
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "utf-8 shift-jis keep" -- "$cur"))
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_tessane_cli_options "$command") --help" -- "$cur"))
        return
    fi
    # Any file may be an image: with --by-content the plug-ins probe every file.
    [[ $command == plugins ]] || _filedir
} &&
    complete -F _tessane_cli tessane-cli

# ex: filetype=sh
