# shellcheck shell=bash
# End-to-end run under Wine + Xvfb. Source scripts/lib/common.sh first.
#
#   tavik_run_e2e BUILD_DIR [GTEST ARGS...]
#
# TAVIK_E2E_CODE_PAGE (936, 950 or 1252; 936 when unset) chooses Wine's ANSI code page
# for the run; the driver checks that it got it. TAVIK_E2E_DPI (96 when unset) sets the
# display DPI of the run's prefix (see tavik_wine_prefix); the driver checks that too and
# scales what it expects of the window's places and sizes.
# TAVIK_E2E_WINDOWS_UNWRITABLE=1 makes the run the one of the standard-user cases:
# drive_c/windows of the fresh prefix is made unwritable for the account Wine runs as
# once Wine's session is open, before the driver starts, and given back before the prefix
# is removed; the driver runs only those cases then. TAVIK_E2E_READONLY_MARKER=1 places
# C:\WINDOWS\Kemsy1 before Wine starts: one byte 0x00 that nobody may write (Wine shows it
# read-only), as the driver can no longer create it in an unwritable folder.
# BUILD_DIR is the mingw build folder (holding tavik.exe, and e2e/ with
# tavik_e2e.exe, target_app.exe and the stand-in wineboot.exe). The run uses a
# fresh prefix and a private display, and stops and removes everything it
# started but what common.sh keeps for the whole script (its state folder and the
# TMPDIR of the account Wine runs as; tavik_stop_started, the scripts' EXIT trap,
# removes them). Afterwards E2E_PASSED and E2E_FAILED hold the counts (a driver
# that crashed or timed out counts as at least one failure), E2E_LOG the log path.
# Returns 0 when nothing failed.

TAVIK_E2E_TIMEOUT="${TAVIK_E2E_TIMEOUT:-900}"

tavik_run_e2e() {
    local build="$1"
    shift
    E2E_PASSED=0
    E2E_FAILED=0
    E2E_LOG=""

    local app driver target standin
    app="$(tavik_find_exe "$build" tavik.exe)"
    driver="$(tavik_find_exe "$build" tavik_e2e.exe e2e)"
    target="$(tavik_find_exe "$build" target_app.exe e2e)"
    standin="$(tavik_find_exe "$build" wineboot.exe e2e)"
    local f
    for f in app driver target standin; do
        if [[ -z "${!f}" ]]; then
            tavik_log "e2e: $f executable not found under $build"
            E2E_FAILED=1
            return 1
        fi
    done

    local code_page="${TAVIK_E2E_CODE_PAGE:-936}" locale
    locale="$(tavik_locale_of_code_page "$code_page")" || {
        tavik_log "e2e: no locale known for code page $code_page"
        E2E_FAILED=1
        return 1
    }

    local dpi="${TAVIK_E2E_DPI:-96}"
    local prefix
    prefix="$(TAVIK_WINE_DPI="${TAVIK_E2E_DPI:-}" tavik_wine_prefix)" || {
        E2E_FAILED=1
        return 1
    }
    local rundir="$prefix/drive_c/tavik"
    mkdir -p "$rundir"
    cp "$app" "$driver" "$target" "$rundir/"
    # DLLs built with the driver (hook probes it loads into tavik.exe) go beside it.
    local dll
    for dll in "$(dirname "$driver")"/*.dll; do
        [[ -f "$dll" ]] && cp "$dll" "$rundir/"
    done
    # ExitWindowsEx runs system32\wineboot.exe: the stand-in records the request instead
    # of ending the session (see tavik_wine_session).
    cp "$standin" "$prefix/drive_c/windows/system32/wineboot.exe"
    tavik_wine_own "$rundir" "$prefix/drive_c/windows/system32/wineboot.exe" || {
        tavik_remove_prefix "$prefix"
        E2E_FAILED=1
        return 1
    }
    local session=()
    [[ "${TAVIK_E2E_WINDOWS_UNWRITABLE:-}" != 1 ]] || session+=(--windows-unwritable)
    if [[ "${TAVIK_E2E_READONLY_MARKER:-}" == 1 ]] && ! _tavik_place_readonly_marker "$prefix"; then
        tavik_log "e2e: cannot place the read-only marker in $prefix"
        tavik_remove_prefix "$prefix"
        E2E_FAILED=1
        return 1
    fi

    if ! tavik_start_xvfb; then
        tavik_remove_prefix "$prefix"
        E2E_FAILED=1
        return 1
    fi

    E2E_LOG="${TAVIK_E2E_LOG:-${build}/e2e.log}"
    local rc=0
    local account
    account="$(tavik_wine_account)"
    tavik_log "e2e: running the driver as ${account:-$(id -un)}, code page $code_page, $dpi DPI," \
        "${session[*]:+C:\\windows unwritable, }on display $DISPLAY in $prefix"
    (
        cd "$rundir" || exit 1
        export TAVIK_WINE_LOCALE="$locale" TAVIK_E2E_CODE_PAGE="$code_page" TAVIK_E2E_DPI="$dpi" \
            TAVIK_E2E_WINDOWS_UNWRITABLE="${TAVIK_E2E_WINDOWS_UNWRITABLE:-0}" \
            TAVIK_E2E_READONLY_MARKER="${TAVIK_E2E_READONLY_MARKER:-0}"
        tavik_wine_session "${session[@]}" "$prefix" "$TAVIK_E2E_TIMEOUT" 'C:\tavik\tavik_e2e.exe' \
            --gtest_brief=0 "$@"
    ) >"$E2E_LOG.raw" 2>&1 || rc=$?

    # Texts the driver prints are code page 936.
    iconv -f GB18030 -t UTF-8 -c <"$E2E_LOG.raw" >"$E2E_LOG" 2>/dev/null || cp "$E2E_LOG.raw" "$E2E_LOG"
    rm -f "$E2E_LOG.raw"
    grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' \
        -e 'apt-get install wine32' "$E2E_LOG"

    # Stop what this run started: the prefix's processes, then the display.
    tavik_remove_prefix "$prefix"
    tavik_stop_xvfb

    if ((rc == 124 || rc == 137)); then
        tavik_log "e2e: the driver timed out after ${TAVIK_E2E_TIMEOUT}s"
    fi
    tavik_gtest_counts "$E2E_LOG" "$rc"
    E2E_PASSED=$GTEST_PASSED
    E2E_FAILED=$GTEST_FAILED
    tavik_log "e2e: $E2E_PASSED passed, $E2E_FAILED failed (log: $E2E_LOG)"
    ((E2E_FAILED == 0))
}

# C:\WINDOWS\Kemsy1 in a prefix no Wine process has opened yet: one byte 0x00, owned by
# the account Wine runs as and writable by nobody.
_tavik_place_readonly_marker() {
    local marker="$1/drive_c/windows/Kemsy1"
    printf '\0' >"$marker" && tavik_wine_own "$marker" && chmod a-w "$marker"
}
