#!/usr/bin/env bash
# The bash completion of inkpeek, sourced into this shell and asked as bash asks it: the words
# typed so far, the word under the cursor, and what it offers back.
set -u
script=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bbs dir/lord" "$scratch/other"
touch "$scratch/bbs dir/lord/LOGNOW.TXT"
cd "$scratch" || exit 1
# shellcheck source=/dev/null
source "$script"

failures=0
# offers EXPECTED WORD... : the words typed, the last one under the cursor ('' for a new one),
# and the completions expected back (sorted, blank-separated).
offers() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _inkpeek
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$*' offers '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

offers 'post show' inkpeek ''
offers 'show' inkpeek s
offers '--directory' inkpeek --d
offers '--directory --game --help --version -C -V -g -h' inkpeek -
offers '1 2 3' inkpeek -g ''
offers '--game=1 --game=2 --game=3' inkpeek --game=
offers '1 2 3' inkpeek --game = ''
offers 'tavern' inkpeek --game = 2 post t
offers 'post show' inkpeek --directory = other ''
offers 'bbs dir other' inkpeek -C ''
offers 'bbs dir' inkpeek -C bbs
offers 'post show' inkpeek -C other ''
offers '--help --html' inkpeek show --h
offers '--color=always --color=auto' inkpeek show --color=a
offers 'always auto' inkpeek show --color = a
offers 'bbs dir' inkpeek show --color = never bb
offers 'bbs dir' inkpeek show bbs
offers 'bbs dir/lord/LOGNOW.TXT' inkpeek show 'bbs\ dir/lord/L'
offers 'lognow' inkpeek show lo
offers 'tavern' inkpeek -g 2 show --color=never lognow ta
offers 'garden inn tavern' inkpeek post ''
offers 'tavern' inkpeek -g 2 post t
offers 'garden inn tavern' inkpeek post --as Violet ''
offers '' inkpeek post tavern ''
offers '--as --cp437 --directory --game --garden --help --version' inkpeek post --
offers 'Seth\ Able Sparhawk' inkpeek post tavern --as S
offers "Barak Barak\\'s\\ Crazy\\ Mother\\!" inkpeek post tavern --as Barak
offers 'garden inn tavern' inkpeek post -- ''
offers "Barak\\'s\\ Crazy\\ Mother\\!" inkpeek post tavern --as "Barak\\'s"
offers '' inkpeek show -- -

if ((failures > 0)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "all completion cases passed"
