#!/usr/bin/env bash
# The zsh completion of kvxtool and kvxsim, laid out as installed (beside the
# bash completion it runs), against the programs of this build: compinit binds
# both programs to it, and for typed lines it hands zsh the words the bash
# completion chooses (compadd is stood in for, to see what it is given), folders
# with a slash; without the bash completion it offers nothing. Skipped when zsh
# is not installed.
#
#   zsh_completion_test.sh ZSH_SCRIPT BASH_SCRIPT BIN_DIR
set -uo pipefail

zsh_script=$1 bash_script=$2 bin=$3
if ! command -v zsh >/dev/null; then
    echo "zsh is not installed: the zsh completion is not checked"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/share/zsh/vendor-completions" "$work/share/bash-completion/completions" "$work/files/folder"
cp "$zsh_script" "$work/share/zsh/vendor-completions/_kvxtool"
cp "$bash_script" "$work/share/bash-completion/completions/kvxtool"
touch "$work/files/prog.ram" "$work/files/PROG2.JMT" "$work/files/notes.txt"

# how|expected (compadd's words, "/" after a folder)|the words typed, the last one being completed
cases=(
    'is|upload|kvxtool --sim up'
    'is|tcp://|kvxtool --port tc'
    'is|B|kvxtool --sim params b'
    'is|folder/ prog.ram PROG2.JMT|kvxtool upload '
    'has|--flash --link|kvxsim --'
    'is||kvxtool read B 8100 '
)

# Runs zsh's commands $1 in the folder of sample files, with $2... as their $0, $1...
run_zsh() {
    (cd "$work/files" && PATH="$bin:$PATH" zsh -f -c "$@" 2>&1)
}

failures=0
bound=$(run_zsh "fpath=('$work/share/zsh/vendor-completions' \$fpath)
    autoload -Uz compinit && compinit -u -d '$work/zcompdump'
    print -r -- \$_comps[kvxtool] \$_comps[kvxsim]")
if [[ $bound != "_kvxtool _kvxtool" ]]; then
    echo "compinit should bind kvxtool and kvxsim to _kvxtool, binds [$bound]"
    failures=$((failures + 1))
fi

# What compadd is given for a typed line, one word a line, sorted.
offered() {
    local layout=$1 line=$2
    run_zsh "fpath=('$layout' \$fpath)
        autoload -Uz _kvxtool
        compadd() {
            local suffix= replace=
            while [[ \$1 != -- ]]; do
                [[ \$1 == -U ]] && replace=1
                [[ \$1 == -S ]] && suffix=\$2 && shift
                shift
            done
            shift
            # Without -U zsh would match the words against what was typed (b is no prefix of B).
            [[ -n \$replace ]] || print -r -- 'compadd without -U'
            print -rl -- \${^@}\$suffix
        }
        words=(\${(z)1}) CURRENT=\${#words}
        [[ \$1 == *' ' ]] && words+=('') && CURRENT=\$((CURRENT + 1))
        PREFIX=\$words[CURRENT]
        _kvxtool" zsh "$line" | LC_ALL=C sort
}

for entry in "${cases[@]}"; do
    IFS='|' read -r how expected line <<<"$entry"
    got=$(offered "$work/share/zsh/vendor-completions" "$line")
    if [[ $how == is ]]; then
        [[ $got == "$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | LC_ALL=C sort)" ]]
    else
        for word in $expected; do grep -qxF -- "$word" <<<"$got" || break; done
    fi
    if [[ $? -ne 0 ]]; then
        echo "\"$line<TAB>\" should offer ($how) [$expected], offers [$(echo $got)]"
        failures=$((failures + 1))
    fi
done

# Alone, without the bash completion (and none installed on the machine), it offers nothing and says nothing.
if [[ ! -e /usr/share/bash-completion/completions/kvxtool && ! -e /usr/local/share/bash-completion/completions/kvxtool ]]; then
    mkdir "$work/alone"
    cp "$zsh_script" "$work/alone/_kvxtool"
    got=$(offered "$work/alone" "kvxtool up")
    if [[ -n $got ]]; then
        echo "without the bash completion it should offer nothing, offers [$(echo $got)]"
        failures=$((failures + 1))
    fi
fi

((failures == 0)) && echo "zsh completion offers what each case expects"
exit $((failures > 0))
