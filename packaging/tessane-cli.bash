# bash completion for tessane-cli                          -*- shell-script -*-

_tessane_cli_options() {
    case $1 in
        show) echo "--json --by-content --by-extension" ;;
        get) echo "--by-content --by-extension" ;;
        set) echo "--text --text-file --stdin --by-content --by-extension --backup --no-backup" ;;
        clear) echo "--by-content --by-extension --backup --no-backup" ;;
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
