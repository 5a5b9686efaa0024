#!/usr/bin/env bash
# The bash completion of kvxtool and kvxsim, run as bash runs it (COMP_WORDS,
# COMP_CWORD, COMP_LINE, COMP_POINT set, COMPREPLY read back) in a folder of
# sample files: commands and options from --help, option values, stations,
# files by the extensions a command names, serial devices, and a command the
# script has never heard of. Run once on its own and once under the
# bash-completion package when that is installed, as an interactive shell has it.
#
#   completion_test.sh COMPLETION_SCRIPT BIN_DIR
set -uo pipefail

script=$1 bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fake" "$work/files" "$work/files/folder"
cd "$work/files" || exit 1
touch prog.ram PROG2.JMT notes.txt run.MPV xy.xyv single.Spv setup.ini setup.SET pump.SEK
ln -s /dev/null line
export PATH="$bin:$PATH"

# A kvxtool with one command more than the real one, to show that completion follows --help.
fake=$work/fake/kvxtool
cat >"$fake" <<FAKE
#!/bin/sh
"$bin/kvxtool" --help
echo "  compare ID FILE          compare a controller with a controller file (.SEK, .TOV)"
FAKE
chmod +x "$fake"

stations="$(echo {0..9} {A..Z})"
# how|expected words|the words typed, the last one being completed
cases=(
    'has|identify scan upload check-setup set-secret plot-csv|kvxtool '
    'lacks|--port --store|kvxtool '
    'has|--port --sim --sim-timing --dir --trace --help --version|kvxtool --'
    'lacks|--store --load identify|kvxtool --'
    'is|upload|kvxtool --sim --baud 9600 up'
    'has|tcp:// rfc2217://|kvxtool --port '
    'is|tcp://|kvxtool --port tc'
    'is|rfc2217://|kvxtool --port rf'
    'is|./line|kvxtool --port ./li'
    'is|soh 9bit|kvxtool --mode '
    'is|rts rs485|kvxtool --direction r'
    'is|SEF SEJ SEK SZZ|kvxtool --type s'
    'is|9600 19200 38400 57600 115200|kvxtool --baud '
    'is|folder|kvxtool --dir '
    "is|$stations|kvxtool identify "
    'is|B|kvxtool --sim params b'
    'is|folder prog.ram PROG2.JMT|kvxtool --port /dev/ttyUSB0 upload '
    'is|folder run.MPV single.Spv xy.xyv|kvxtool plot-csv '
    'is|folder setup.ini setup.SET|kvxtool check-setup '
    'is|TOV|kvxtool check-setup setup.ini --type t'
    'has|folder pump.SEK notes.txt|kvxtool load B '
    'is|--no-verify --store|kvxtool load B pump.SEK '
    'has|notes.txt folder|kvxtool table B --load '
    'is|--load --no-verify|kvxtool table B --'
    'has|folder notes.txt pump.SEK A G|kvxtool diff B '
    'is|level2 level3|kvxtool set-secret '
    'is||kvxtool read B 8100 '
    'is|--json|kvxtool ping B --'
    'has|folder notes.txt pump.SEK|kvxtool commission '
    'is|--json --report --stop-on-error|kvxtool commission plan.csv --'
    'has|--silent --bad-check --stray --listen-mode --flash --link --help --version|kvxsim --'
    'lacks|--port --sim|kvxsim --'
    "is|$stations *|kvxsim --bad-check "
    "is|$stations *|kvxsim --timing --listen-mode "
    'is|xon xoff: stuck: silent: off|kvxsim --flash '
    'has|notes.txt folder|kvxsim --link '
    "is|compare|$fake comp"
    "is|$stations|$fake compare "
    "is|folder pump.SEK|$fake compare B "
)

# The words bash offers for the typed line: the line is split into words at
# blanks, its end is the word being completed.
offered() {
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _kvx_complete
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

failures=0
run_cases() {
    local entry how expected line got word
    for entry in "${cases[@]}"; do
        IFS='|' read -r how expected line <<<"$entry"
        got=$(offered "$line")
        case $how in
            is) [[ $got == "$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | LC_ALL=C sort)" ]] ;;
            has) for word in $expected; do grep -qxF -- "$word" <<<"$got" || break; done ;;
            lacks) ! grep -qxF -f <(tr ' ' '\n' <<<"$expected") <<<"$got" ;;
        esac
        if [[ $? -ne 0 || ($how == has && -n $expected && -z $got) ]]; then
            echo "$1: \"$line<TAB>\" should offer ($how) [$expected], offers [$(echo $got)]"
            failures=$((failures + 1))
        fi
    done
}

(
    source "$script"
    complete -p kvxtool kvxsim >/dev/null || { echo "the script does not complete kvxtool and kvxsim"; exit 1; }
    run_cases "on its own"
    exit $((failures > 0))
) || failures=1
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    (
        source /usr/share/bash-completion/bash_completion
        source "$script"
        run_cases "under bash-completion"
        exit $((failures > 0))
    ) || failures=1
else
    echo "bash-completion is not installed: completion checked on its own only"
fi
((failures == 0)) && echo "completion offers what each case expects"
exit $((failures > 0))
