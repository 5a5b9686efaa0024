#compdef kvxtool kvxsim
# zsh completion for kvxtool and kvxsim. What to offer is worked out by the
# bash completion installed beside it (share/bash-completion/completions/,
# seen from share/zsh/vendor-completions/), run by bash for the words typed,
# so that both shells offer the same and there is one script to keep. Installed
# as share/zsh/vendor-completions/_kvxtool.

zmodload -F zsh/parameter p:functions_source 2>/dev/null
local here=${functions_source[_kvxtool]:h}
local script
for script in $here/../../bash-completion/completions/kvxtool \
    /usr/share/bash-completion/completions/kvxtool /usr/local/share/bash-completion/completions/kvxtool; do
    [[ -r $script ]] && break
done
[[ -r $script ]] || return 1

# The words up to the one being completed, which ends at the cursor.
local -a typed=("${(@)words[1,CURRENT-1]}" "$PREFIX")
local -a offered
offered=("${(@f)$(bash -c '
    script=$1 cword=$2
    shift 2
    source "$script" 2>/dev/null || exit 1
    COMP_WORDS=("$@") COMP_CWORD=$cword COMP_LINE="$*" COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _kvx_complete 2>/dev/null
    ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}"
' kvx-completion "$script" $((CURRENT - 1)) "${typed[@]}")}")
offered=(${offered:#})
((${#offered})) || return 1

# The words are chosen already (a station id typed in lower case offers it
# in upper case), so they replace what was typed as they are; folders take a
# slash and no space, so that the path can go on.
local word
local -a folders others
for word in $offered; do
    if [[ -d ${word/#\~/$HOME} ]]; then
        folders+=("$word")
    else
        others+=("$word")
    fi
done
local found=1
((${#folders})) && compadd -U -f -S / -q -- "${folders[@]}" && found=0
((${#others})) && compadd -U -f -- "${others[@]}" && found=0
return $found
