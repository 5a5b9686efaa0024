#!/usr/bin/env bash
# Keeps a man page true to its program's --help, in both directions: every
# option and every command the usage text lists is described in the man page,
# the man page describes none that the usage text does not list, each command's
# heading reads as its usage line, and groff (when installed) has nothing to
# warn about.
#
#   man_page_test.sh PROGRAM MANPAGE USAGE_SOURCE
#
# USAGE_SOURCE is the file that holds the usage text (named in the messages).
# The man page's conventions: .SH sections; under OPTIONS and COMMANDS one .TP
# item each, whose heading line is the option or the usage line as --help
# prints it, in font escapes (\fBload\fR \fIID FILE\fR [\fB\-\-store\fR]).
set -uo pipefail

program=$1 page=$2 source=$3
name=$(basename "$program")
page_name=$(basename "$page")
failures=0

fail() {
    printf '%s\n\n' "$*"
    failures=$((failures + 1))
}

help=$("$program" --help) || { echo "$name --help failed"; exit 1; }
[ -r "$page" ] || { echo "no man page $page"; exit 1; }

# roff to the plain text a reader sees: font escapes dropped, \- as -, a
# heading's leading font macro dropped.
plain() {
    sed -E -e 's/\\f(\(..|\[[^]]*\]|.)//g' -e 's/\\-/-/g' -e 's/\\&//g' -e 's/\\\(lq|\\\(rq/"/g' \
        -e 's/\\c$//' -e 's/^\.(B|I|BR|IR|RB|RI|BI|IB) //' -e 's/"//g'
}

# Lines of the man page as "SECTION<tab>line"; headings of .TP items as "SECTION<tab>heading".
section_lines() { awk '/^\.SH/ { s = $0; sub(/^\.SH +/, "", s); gsub(/"/, "", s); next } { print s "\t" $0 }' "$page"; }
section_headings() {
    awk '/^\.SH/ { s = $0; sub(/^\.SH +/, "", s); gsub(/"/, "", s) } prev == ".TP" { print s "\t" $0 } { prev = $0 }' "$page"
}
in_sections() { awk -F'\t' -v want="$1" '$1 ~ "^(" want ")$" { print $2 }'; }
long_options() { grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u; }
# The head of a usage line: up to the gap before its description.
heads() { sed -E -e 's/^  //' -e 's/  .*//' -e 's/ +$//'; }
# A usage line as a man page heading: the name bold, options bold, placeholders italic.
as_roff() {
    sed -E -e 's/-/\\-/g' -e 's/^([a-z][a-z0-9\\-]*)/\\fB\1\\fR/' -e 's/(\\-\\-[a-z0-9\\-]+)/\\fB\1\\fR/g' \
        -e 's/(^|[^A-Za-z\\])([A-Z][A-Z0-9_]*)/\1\\fI\2\\fR/g'
}

# Options: every long option the usage text names, against those of the man page's synopsis, options and commands.
help_options=$(long_options <<<"$help")
page_options=$(section_lines | in_sections 'SYNOPSIS|OPTIONS|COMMANDS' | plain | long_options)
for option in $(comm -23 <(echo "$help_options") <(echo "$page_options")); do
    line=$(grep -E -m1 -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" <<<"$help" | heads)
    if [[ $line == -* ]]; then
        fail "$name --help lists $option, but $page_name does not describe it. Add its item to the OPTIONS
section of $page_name:
.TP
$(as_roff <<<"${line%%, *}")
What it does, in a sentence or two."
    else
        fail "$name --help names $option, but $page_name does not. Describe it in $page_name where the usage
text has it: ${line:+in the item of \"${line%% *}\" under COMMANDS, or }in the OPTIONS section."
    fi
done
for option in $(comm -13 <(echo "$help_options") <(echo "$page_options")); do
    fail "$page_name describes $option, but $name --help does not list it. Remove it from $page_name, or
add it to the usage text in $source."
done

# Option items: each option line of the usage text has an item of that heading.
page_headings=$(section_headings | in_sections 'OPTIONS' | plain | sed -E 's/, /\n/g')
while IFS= read -r head; do
    [ -n "$head" ] || continue
    while IFS= read -r alternative; do
        grep -qxF -- "${alternative%% *}" <<<"$page_options" || continue  # told above
        grep -qxF -- "$alternative" <<<"$page_headings" ||
            fail "$name --help gives \"$alternative\", but no item under OPTIONS in $page_name is headed so. Make
its .TP heading read:
$(as_roff <<<"$alternative")"
    done < <(sed 's/, /\n/g' <<<"$head")
done < <(grep -E '^  -' <<<"$help" | heads)

# Commands: the usage text's list under "Commands", against the man page's COMMANDS items.
help_commands=$(awk '/^Commands/ { on = 1; next } on && /^  [a-z]/' <<<"$help" | heads)
page_commands=$(section_headings | in_sections 'COMMANDS' | plain)
previous=""
while IFS= read -r usage; do
    [ -n "$usage" ] || continue
    command=${usage%% *}
    described=$(awk -v c="$command" '$1 == c' <<<"$page_commands")
    if [ -z "$described" ]; then
        fail "$name --help lists the command \"$command\" (a row of $source), but $page_name does not
describe it. Add its item to the COMMANDS section of $page_name, ${previous:+after the item of \"$previous\", }in
the order of the table:
.TP
$(as_roff <<<"$usage")
What the command does, in a sentence or two."
    elif [ "$described" != "$usage" ]; then
        fail "The command \"$command\" reads \"$usage\" in $name --help, but its item in $page_name is headed
\"$described\". Make the item's .TP heading under COMMANDS read:
$(as_roff <<<"$usage")"
    fi
    previous=$command
done <<<"$help_commands"
while IFS= read -r described; do
    [ -n "$described" ] || continue
    command=${described%% *}
    awk -v c="$command" '{ split($0, w, " ") } w[1] == c { found = 1 } END { exit !found }' <<<"$help_commands" ||
        fail "$page_name describes the command \"$command\", but $name --help does not list it. Remove its
item from the COMMANDS section of $page_name, or add the command's row to $source."
done <<<"$page_commands"

# What groff would warn about when man shows the page.
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -Tutf8 -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page_name:
$warnings"
else
    echo "groff is not installed: $page_name is not checked for roff faults"
fi

if [ "$failures" -gt 0 ]; then
    echo "$page_name and $name --help disagree in $failures place(s)."
    exit 1
fi
echo "$page_name agrees with $name --help"
