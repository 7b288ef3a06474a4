# bash completion for tunezelo: its commands, each command's options, the values of
# --encoding and --target, the option words of a copy, and file names where a file is asked
# for.
# Only bash builtins are used, so it works with or without the bash-completion package.

# File names one per line, so that names with blanks stay whole.
_tunezelo_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
}

_tunezelo() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="bind options show logo targets help"
    COMPREPLY=()

    # "--encoding=VALUE": bash splits the word at "=".
    if [[ $cur == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${COMP_WORDS[1]}
    case $command in
    bind)
        case $prev in
        --encoding)
            COMPREPLY=($(compgen -W "auto utf-8 windows-1252 latin1 cp437" -- "$cur"))
            return ;;
        --target)
            COMPREPLY=($(compgen -W "linux-x86_64 linux-aarch64 linux-armhf" -- "$cur"))
            return ;;
        --name | --title | --date | --options)
            return ;;
        -o | --logo | --program)
            _tunezelo_files "$cur"
            return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-o --name --title --date --options --logo --target
                                     --program --encoding --keep-tabs" -- "$cur"))
        else
            _tunezelo_files "$cur"
        fi ;;
    logo)
        case $prev in
        --codes) return ;;
        -o)
            _tunezelo_files "$cur"
            return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-o --codes" -- "$cur"))
        else
            _tunezelo_files "$cur"
        fi ;;
    options)
        if ((COMP_CWORD == 2)); then
            _tunezelo_files "$cur"
        else
            # The words a copy understands; "." says the copy carries its document.
            COMPREPLY=($(compgen -W "/MONO /-MONO /COLOR /-COLOR /DOS /-DOS /-I /PLPT1: /PLPT2:
                                     /PLPT3: /PPRN: /PNUL: ." -- "$cur"))
        fi ;;
    show)
        if ((COMP_CWORD == 2)); then
            _tunezelo_files "$cur"
        fi ;;
    help)
        ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "bind options show logo targets" -- "$cur")) ;;
    esac
}

complete -F _tunezelo tunezelo
