#!/usr/bin/env bash
# The program as cmake --install puts it into a prefix: its files where a system keeps them, and
# --version, show and post run from there on a scratch game.
#   install_test.sh BUILD_DIR PROJECT_VERSION
# The backticks in the texts below are the game's colour codes, not commands.
# shellcheck disable=SC2016
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
program=$scratch/prefix/bin/inkpeek
[[ -x $program ]] || fail "no program at $program"
[[ -f $scratch/prefix/share/man/man1/inkpeek.1 ]] || fail "no manual page"
completion=$scratch/prefix/share/bash-completion/completions/inkpeek
[[ -f $completion ]] || fail "no bash completion"
bash -c "source '$completion' && complete -p inkpeek" >/dev/null || fail "the completion does not load"

got=$("$program" --version)
[[ $got == "inkpeek (L.O.R.D. Inkpeek) $version" ]] || fail "--version says '$got'"

# A scratch game, its texts with CR LF line ends.
game=$scratch/bbs/lord
mkdir -p "$game"
printf 'Ann\r\nSysop\r\nTest BBS\r\nlord\r\n\r\n\r\n\r\nMain\r\n\r\n\r\n' >"$scratch/bbs/INKPEEK.CFG"
printf '`2Seth `@slew the dragon\r\n' >"$game/LOGNOW.TXT"
printf '  `2Barak\r\n  `0First\r\n  `2Halder\r\n  `0Second\r\n' >"$game/DARKBAR.TXT"

got=$(cd "$scratch" && "$program" -C bbs show lord/LOGNOW.TXT)
[[ $got == "Seth slew the dragon" ]] || fail "show wrote '$got'"
"$program" show --html "$game/LOGNOW.TXT" | grep -q '<span class="c12">slew the dragon</span>' ||
    fail "show --html lacks the red span"

(cd "$scratch/bbs" && "$program" post tavern --as Violet 'Installed and posting')
expected=$(printf '  `2Halder\r\n  `0Second\r\n  `2Violet\r\n  `0Installed and posting\r\n')
[[ $(cat "$game/DARKBAR.TXT") == "$expected" ]] || fail "the board after the post: $(od -c "$game/DARKBAR.TXT")"

if (cd "$scratch/bbs" && "$program" post tavern '' 2>"$scratch/err"); then
    fail "an empty message was posted"
fi
grep -q '^inkpeek: post: lord/DARKBAR.TXT: the message is empty$' "$scratch/err" || fail "stderr: $(cat "$scratch/err")"
echo "the installed program runs"
