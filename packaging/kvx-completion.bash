# bash completion for kvxtool and kvxsim.
#
# The options, the commands and each command's arguments are read from the
# program's own --help every time, so a command added to kvxtool completes
# without a change here: its usage line's placeholders say what to offer (ID or
# OTHER_ID a station, FILE or PLAN a file, DIR a folder, a|b one of the choices,
# FILE|ID what either asks for) and the
# extensions its description names in parentheses, "(.ram, .jmt)", choose the
# files. Installed as completions/kvxtool and completions/kvxsim.

# The usage text of the program being completed (the word typed, else the one on PATH).
_kvx_help()
{
    local program=${1/#\~/$HOME}
    [[ -x $program ]] || program=$(type -P "${program##*/}") || return
    "$program" --help 2>/dev/null
}

# The head of each usage line (options and commands alike): "--port DEV", "load ID FILE [--store]".
_kvx_heads() { sed -E -n -e "/^  $1/{s/^  //;s/  .*//;s/ +\$//;p}"; }

# The options, from the option lines of the usage text.
_kvx_options() { _kvx_heads -- <<<"$1" | grep -oE -- '--[a-z0-9][a-z0-9-]*'; }

# The placeholder after option $2 ("DEV" for --port), empty for an option without a value.
_kvx_option_value() { _kvx_heads -- <<<"$1" | awk -v o="$2" '{ sub(/,$/, "", $1) } $1 == o && $2 !~ /^-/ { print $2; exit }'; }

# The commands: the usage lines under "Commands".
_kvx_commands() { awk '/^Commands/ { on = 1; next } on && /^  [a-z]/ { print $1 }' <<<"$1"; }

# A command's usage line, and the extensions its description names.
_kvx_command_usage() { awk '/^Commands/ { on = 1; next } on && /^  [a-z]/' <<<"$1" | _kvx_heads "$2( |\$)"; }
_kvx_command_extensions()
{
    awk -v c="$2" '/^Commands/ { on = 1; next } on && /^  [a-z]/ { mine = ($1 == c) } on && mine' <<<"$1" |
        grep -oE '\((\.[A-Za-z0-9]+(, )?)+\)' | grep -oE '[A-Za-z0-9]+'
}

# Adds compgen's words to COMPREPLY, one a line, with no globbing of "*".
_kvx_offer() { mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen "$@"); }

_kvx_stations() { _kvx_offer -W "$(echo {0..9} {A..Z})" -- "${1^^}"; }

# Serial devices, and the network forms; any path when no device fits.
_kvx_devices()
{
    local cur=$1 devices=() device
    for device in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/serial/by-id/*; do
        [[ -e $device ]] && devices+=("$device")
    done
    _kvx_offer -W "${devices[*]} tcp:// rfc2217://" -- "$cur"
    if [[ ${#COMPREPLY[@]} -eq 0 && $cur == */* ]]; then
        compopt -o filenames 2>/dev/null
        _kvx_offer -f -- "$cur"
    fi
}

# Files whose extension (any case) is one of $2..., with the folders to reach them.
_kvx_files()
{
    local cur=$1 file extension
    shift
    compopt -o filenames 2>/dev/null
    _kvx_offer -d -- "$cur"
    while IFS= read -r file; do
        [[ -d $file ]] && continue
        if [[ $# -eq 0 ]]; then
            COMPREPLY+=("$file")
            continue
        fi
        for extension in "$@"; do
            [[ ${file,,} == *."${extension,,}" ]] && COMPREPLY+=("$file") && break
        done
    done < <(compgen -f -- "$cur")
}

# What a placeholder asks for.
_kvx_value()
{
    local placeholder=$1 cur=$2
    shift 2
    case $placeholder in
        ID | *_ID | IDS | IDS=*) _kvx_stations "$cur"; [[ $placeholder == IDS* ]] && _kvx_offer -W '*' -- "$cur" ;;
        DEV) _kvx_devices "$cur" ;;
        DIR)
            compopt -o filenames 2>/dev/null
            _kvx_offer -d -- "$cur"
            ;;
        FILE | PATH | FILE.* | PLAN) _kvx_files "$cur" "$@" ;;
        NAME) _kvx_offer -W "TOV SEK LUF HOY SEJ WEM YAT SEF SZZ BIR QOR" -- "${cur^^}" ;;
        MODE) _kvx_offer -W "xon xoff: stuck: silent: off" -- "$cur" ;;
        [A-Z]*'|'[A-Z]*)
            local alternative
            for alternative in ${placeholder//|/ }; do
                _kvx_value "$alternative" "$cur" "$@"
            done
            ;;
        *'|'*) _kvx_offer -W "${placeholder//|/ }" -- "$cur" ;;
    esac
}

_kvx_complete()
{
    local cur prev words cword
    if declare -F _get_comp_words_by_ref >/dev/null; then
        _get_comp_words_by_ref -n =: cur prev words cword
    else
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    COMPREPLY=()
    local help
    help=$(_kvx_help "${words[0]}") || return

    # The program's own options, and where the command starts.
    local i=1 command="" value
    while ((i < cword)); do
        if [[ ${words[i]} == --* ]]; then
            value=$(_kvx_option_value "$help" "${words[i]}")
            [[ -n $value ]] && ((i++))
        else
            command=${words[i]}
            break
        fi
        ((i++))
    done

    if [[ -z $command ]]; then
        value=$([[ $prev == --* ]] && _kvx_option_value "$help" "$prev")
        if [[ -n $value ]]; then
            [[ $prev == --baud ]] && _kvx_offer -W "9600 19200 38400 57600 115200" -- "$cur"
            _kvx_value "$value" "$cur"
        elif [[ $cur == -* || -z $(_kvx_commands "$help") ]]; then
            _kvx_offer -W "$(_kvx_options "$help")" -- "$cur"
        else
            _kvx_offer -W "$(_kvx_commands "$help")" -- "$cur"
        fi
        [[ $cur == *:* ]] && declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
        return
    fi

    # A command: its usage line says what comes in which place.
    local usage extensions
    usage=$(_kvx_command_usage "$help" "$command")
    [[ -n $usage ]] || return
    mapfile -t extensions < <(_kvx_command_extensions "$help" "$command")
    local positional=() options token
    for token in $(sed -E 's/\[[^]]*\](\.\.\.)?//g' <<<"${usage#"$command"}"); do
        positional+=("${token%...}")
    done
    options=$(grep -oE -- '--[a-z0-9][a-z0-9-]*' <<<"$usage")

    # The value of a command's option ("--load FILE"), else the next placeholder.
    value=$([[ $prev =~ ^--[a-z0-9-]+$ ]] && grep -oE -- "\[$prev [^]]+\]" <<<"$usage" | sed -E 's/^\[[^ ]+ //; s/\]$//')
    if [[ -n $value ]]; then
        _kvx_value "$value" "$cur" "${extensions[@]}"
        return
    fi
    if [[ $cur == -* ]]; then
        _kvx_offer -W "$options" -- "$cur"
        return
    fi
    local given=0
    for ((i++; i < cword; i++)); do
        if [[ ${words[i]} =~ ^--[a-z0-9-]+$ ]]; then
            grep -qE -- "\[${words[i]} [^]]+\]" <<<"$usage" && ((i++))
        else
            ((given++))
        fi
    done
    if ((given < ${#positional[@]})); then
        _kvx_value "${positional[given]}" "$cur" "${extensions[@]}"
    elif ((${#positional[@]})) && [[ $usage == *"${positional[-1]}..."* ]]; then
        _kvx_value "${positional[-1]}" "$cur" "${extensions[@]}"
    else
        _kvx_offer -W "$options" -- "$cur"
    fi
}

complete -F _kvx_complete kvxtool kvxsim
