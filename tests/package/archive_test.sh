#!/usr/bin/env bash
# shellcheck disable=SC2317 # the checks are functions that check() calls
# Builds the release archive of a mingw build folder and checks what is in it: the
# name carries the project's version, the folder holds exactly the program, the
# guide and its picture, the program is the stripped executable of the build, and
# the guide is the plain-text form of docs/使用说明.md that Notepad reads, naming
# the program's menu lines as the program has them. Prints one line per check and
# ends with "N passed, N failed"; exits non-zero when a check failed.
#
#   tests/package/archive_test.sh [BUILD_DIR]    (default build/mingw)
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
BUILD="${1:-build/mingw}"
GUIDE_SOURCE="docs/使用说明.md"

passed=0
failed=0
check() { # WHAT COMMAND...
    local what="$1"
    shift
    if "$@"; then
        printf '[ OK ] %s\n' "$what"
        passed=$((passed + 1))
    else
        printf '[FAIL] %s\n' "$what"
        failed=$((failed + 1))
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

version="$(sed -n 's/^project(Tavik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
top="tavik-$version-win64"
archive="$BUILD/$top.zip"
rm -f "$archive"
if ! cmake --build "$BUILD" --target package >"$BUILD/package.log" 2>&1; then
    tail -n 20 "$BUILD/package.log"
    check "the package target builds" false
    finish
fi
check "the archive is named with the project's version ($top.zip)" test -n "$version" -a -f "$archive"
[[ -f "$archive" ]] || finish

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$archive" -d "$unpacked" || check "the archive unpacks" false
dir="$unpacked/$top"

names="$(unzip -Z1 "$archive" | grep -v '/$' | sort)"
expected="$(printf '%s\n' "$top/README.txt" "$top/tavik.exe" "$top/window.png" | sort)"
check "one folder holding README.txt, tavik.exe and window.png, nothing else" test "$names" == "$expected"

# ---------------------------------------------------------------- the program

exe="$dir/tavik.exe"
# Little-endian unsigned of COUNT bytes at OFFSET of FILE.
field() { od -An -tu"$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
no_symbol_table() {
    local header
    header="$(field "$1" 60 4)" # e_lfanew: where "PE\0\0" and the COFF header start
    [[ -n "$header" ]] && (($(field "$1" $((header + 12)) 4) == 0 && $(field "$1" $((header + 16)) 4) == 0))
}
check "tavik.exe is the build's own, byte for byte" cmp -s "$exe" "$BUILD/tavik.exe"
check "tavik.exe has no symbol table (stripped)" no_symbol_table "$exe"
# The version resource holds its strings in UTF-16: FileVersion, then its value.
file_version() { strings -el "$1" | grep -A1 -x FileVersion | tail -n1; }
check "the version resource of tavik.exe is the archive's version" test "$(file_version "$exe")" == "$version"

# ---------------------------------------------------------------- the guide

guide="$dir/README.txt"
has_bom() { [[ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" == efbbbf ]]; }
valid_utf8() { iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1; }
crlf_only() { (($(tr -cd '\n' <"$1" | wc -c) == $(grep -c $'\r$' "$1"))); }
check "README.txt begins with the UTF-8 byte order mark" has_bom "$guide"
check "README.txt is valid UTF-8" valid_utf8 "$guide"
check "every line of README.txt ends in CR LF" crlf_only "$guide"

text="$(tr -d '\r' <"$guide")"
headings_kept() {
    local heading
    while IFS= read -r heading; do
        [[ "$text" == *"$heading"* ]] || { echo "missing heading: $heading"; return 1; }
    done < <(sed -n 's/^#\{1,2\} //p' "$GUIDE_SOURCE" | tr -d '`*')
}
no_markdown() { ! grep -nE '^#|\]\(|\*\*|`' <<<"$text"; }
picture_named() { [[ "$text" == *"见同一文件夹中的 window.png"* ]] && cmp -s "$dir/window.png" docs/window.png; }
check "README.txt holds every heading of $GUIDE_SOURCE" headings_kept
check "README.txt has no Markdown marks left" no_markdown
check "README.txt names the picture beside it, which is docs/window.png" picture_named

# The lines of the tray menu, read from the menu list: the sub-items of
# the program menu that are not separators. The items that hide and show a window
# name the hotkeys in force after their caption, at a start without arguments the
# default chords of hide/key_chord.h.
default_chord_name() { # DefaultHideChord -> Alt+Z
    local line name="" modifier
    line="$(grep -E "KeyChord $1\{" hide/key_chord.h)"
    for modifier in Control:Ctrl Alt:Alt Shift:Shift Win:Win; do
        [[ "$line" == *"win::Mod${modifier%%:*}"* ]] && name+="${modifier#*:}+"
    done
    name+="$(sed -n "s/.*letterKey('\([A-Z]\)').*/\1/p" <<<"$line")"
    [[ "$name" =~ [A-Z]$ ]] && echo "$name"
}
hide_key="$(default_chord_name DefaultHideChord)"
show_key="$(default_chord_name DefaultShowChord)"
menu_lines="$(sed -n -e "s/^ *{\"\([^\"]*\)\", 1, .*MenuCommand::HideWindow}.*/\1($hide_key)/p" \
    -e "s/^ *{\"\([^\"]*\)\", 1, .*MenuCommand::ShowWindow}.*/\1($show_key)/p" \
    -e 's/^ *{"\([^"]*\)", 1, .*/\1/p' app/program_menu.h | grep -vx -- -)"
# While windows are hidden the pop-up has the sub-menu of hidden windows, ending in its
# line that shows them all.
menu_lines+=$'\n'"$(sed -n 's/^inline constexpr const char\* \(HiddenWindowsMenuCaption\|ShowAllCaption\) = "\([^"]*\)";/\2/p' \
    app/program_menu.h)"
menu_named() {
    local line
    [[ -n "$menu_lines" ]] || { echo "no menu lines found in app/program_menu.h"; return 1; }
    [[ -n "$hide_key" && -n "$show_key" ]] || { echo "no default hotkeys found in hide/key_chord.h"; return 1; }
    while IFS= read -r line; do
        [[ "$text" == *'“'"$line"'”'* ]] || { echo "menu line not in the guide: $line"; return 1; }
    done <<<"$menu_lines"
}
check "README.txt names each line of the tray menu as app/program_menu.h and the default hotkeys make it" menu_named

finish
