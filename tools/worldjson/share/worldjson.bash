# bash completion for worldjson: commands, each command's options, and file names (*.json
# first) for operands and for the options that name a file. The commands and their options
# come from the program itself ("worldjson help --list [COMMAND]"), so they are never out of
# step with it. Names with spaces stay whole: every list is split at line breaks only.

_worldjson()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local IFS=$'\n'
    COMPREPLY=()

    local commands
    commands=$(command worldjson help --list 2>/dev/null) || return
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands"$'\n--help\n--version' -- "$cur"))
        return
    fi

    local subcommand=${COMP_WORDS[1]}
    local listing
    listing=$(command worldjson help --list "$subcommand" 2>/dev/null) || return

    # Each line of the listing: an option, then "number" or "file" when it takes such a value.
    local options=$'--help' name kind
    while IFS=' ' read -r name kind; do
        options+=$'\n'$name
        if [[ $name == "$prev" ]]; then
            case $kind in
            number) return ;;
            file)
                COMPREPLY=($(compgen -f -- "$cur"))
                return
                ;;
            esac
        fi
    done <<<"$listing"

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if [[ $subcommand == help ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    # World files and folders; any file when none of them matches.
    COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
    ((${#COMPREPLY[@]} == 0)) && COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _worldjson worldjson
