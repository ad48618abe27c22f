# bash completion for worldjson: commands, each command's options, and file names (*.json
# first) for operands and for the options that name a file.

_worldjson()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "check convert info run diff send help --help --version" -- "$cur"))
        return
    fi

    local command=${COMP_WORDS[1]} options=""
    case $command in
    check) options="--steps --strict --quiet -q --json --help" ;;
    convert) options="--hex --numeric --plain --help" ;;
    info) options="--json --help" ;;
    run) options="--steps --hz --velocity-iterations --position-iterations --out --plain --trace --every --help" ;;
    diff) options="--tolerance --json --help" ;;
    send) options="--port --host --steps --hz --wait --help" ;;
    help)
        ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "check convert info run diff send" -- "$cur"))
        return
        ;;
    *) return ;;
    esac

    case $prev in
    --steps | --hz | --velocity-iterations | --position-iterations | --every | --tolerance)
        return # a number
        ;;
    --out | --trace)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    # World files and folders; any file when none of them matches.
    COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
    ((${#COMPREPLY[@]} == 0)) && COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _worldjson worldjson
