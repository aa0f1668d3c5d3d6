# shellcheck shell=bash
# shellcheck disable=SC2030,SC2031 # WINEPREFIX is set inside subshells on purpose
# Shared helpers of the scripts. Source this file; it defines functions only and
# changes nothing by itself except creating a small state folder (used to remember what
# we started, so that we stop exactly that). Every script that sources it sets
# tavik_stop_started as its EXIT trap, which also removes that folder.
#
#   tavik_install_packages   install the build/test packages that are missing
#   tavik_find_exe DIR NAME [SUBDIR]
#                            print the path of a built executable
#   tavik_gtest_counts LOG STATUS
#                            read the summary of a GoogleTest run into GTEST_PASSED/GTEST_FAILED
#   tavik_wine_env           export the environment every wine run uses
#   tavik_wine_prefix        print the path of a fresh wine prefix (copy of a cached template), set to the
#                            display DPI TAVIK_WINE_DPI when that is given
#   tavik_wine_account       print the account Wine runs as (empty: the caller)
#   tavik_wine_own PATH...   hand files put into a prefix to the account Wine runs as
#   tavik_as_wine_user CMD   run CMD as the account Wine runs as
#   tavik_wine_session [--windows-unwritable] PREFIX SECONDS PROGRAM [ARGS]
#                            run a Windows program of PREFIX as every test program runs (with
#                            C:\windows unwritable for the account Wine runs as, when asked)
#   tavik_remember_pid PID   have tavik_stop_started stop a process started in the background
#   tavik_forget_pid PID     take a process that has ended off that record
#   tavik_start_xvfb         start a private Xvfb display and export DISPLAY
#   tavik_stop_xvfb          stop the display tavik_start_xvfb started
#   tavik_stop_started       stop what the functions above started (by PID / by prefix) and
#                            remove the state folder if this shell made it
#   tavik_remove_prefix DIR  stop the wineserver of DIR and delete DIR
#
# Started as root, the scripts run every Wine program as an unprivileged local account
# (TAVIK_WINE_ACCOUNT, created when missing), as people run the program: a standard
# user, who may not write to C:\WINDOWS. Started as another user, they run Wine as that user.

TAVIK_WINE_ACCOUNT="${TAVIK_WINE_ACCOUNT:-tavik-wine}"

# The CJK font of fonts-wqy-microhei, linked into every prefix for the Chinese texts.
TAVIK_CJK_FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
TAVIK_CJK_FONT_FAMILY="WenQuanYi Micro Hei"

TAVIK_PACKAGES=(
    cmake ninja-build g++ libgtest-dev libgmock-dev googletest zlib1g-dev
    g++-mingw-w64-x86-64-posix
    wine xvfb xdotool x11-utils fonts-wqy-microhei imagemagick unzip
    clang libclang-rt-14-dev clang-format clang-tidy cppcheck
)

# What we start is written here (one line each), so that functions that run in
# a subshell, such as "$(tavik_wine_prefix)", still leave a record. A script started by
# another one inherits its folder; only the shell that made the folder removes it.
if [[ -z "${TAVIK_STATE_DIR:-}" || ! -d "${TAVIK_STATE_DIR}" ]]; then
    TAVIK_STATE_DIR="$(mktemp -d "${TMPDIR:-/tmp}/tavik-state.XXXXXX")"
    export TAVIK_STATE_DIR
    TAVIK_STATE_DIR_OWNER=$$
fi

tavik_log() { printf '[tavik] %s\n' "$*" >&2; }

# Prints DIR/SUBDIR/NAME, DIR/NAME or else the first NAME found under DIR (nothing when
# there is none).
tavik_find_exe() {
    local dir="$1" name="$2" sub="${3:-}"
    if [[ -n "$sub" && -f "$dir/$sub/$name" ]]; then
        printf '%s\n' "$dir/$sub/$name"
    elif [[ -f "$dir/$name" ]]; then
        printf '%s\n' "$dir/$name"
    else
        find "$dir" -name "$name" -type f -print -quit 2>/dev/null
    fi
}

# Reads the summary a GoogleTest run printed into LOG, given the run's exit STATUS:
# GTEST_PASSED and GTEST_FAILED get the counts of its last summary. A run that printed no
# summary (it crashed or was stopped), or ended non-zero with no failed test in it, counts
# as at least one failure. Returns 0 when nothing failed.
tavik_gtest_counts() {
    local log="$1" status="$2" passed failed
    passed="$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) tests\{0,1\}\..*/\1/p' "$log" 2>/dev/null | tail -n1)"
    failed="$(sed -n 's/^\[  FAILED  \] \([0-9][0-9]*\) tests\{0,1\}, listed below.*/\1/p' "$log" 2>/dev/null | tail -n1)"
    # shellcheck disable=SC2034 # read by the callers
    GTEST_PASSED="${passed:-0}"
    GTEST_FAILED="${failed:-0}"
    if [[ -z "$passed" ]]; then
        tavik_log "$log: the run ended (exit $status) without a summary"
        ((GTEST_FAILED > 0)) || GTEST_FAILED=1
    elif ((status != 0 && GTEST_FAILED == 0)); then
        tavik_log "$log: the run exited with $status"
        GTEST_FAILED=1
    fi
    ((GTEST_FAILED == 0))
}

_tavik_as_root() {
    if [[ "$(id -u)" -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Prepares the account Wine runs as, once per run: as root, creates the account when
# missing and a TMPDIR of its own (Wine keeps its server folder there, and another
# user's folder of the same name would be refused); otherwise Wine runs as the caller.
# The choice is kept in the state folder, so that subshells and the exit trap see it.
_tavik_wine_account_ready() {
    local tmp
    [[ -f "$TAVIK_STATE_DIR/wine-account" ]] && return 0
    if [[ "$(id -u)" -ne 0 ]]; then
        : >"$TAVIK_STATE_DIR/wine-account"
        return 0
    fi
    if ! id -u "$TAVIK_WINE_ACCOUNT" >/dev/null 2>&1; then
        tavik_log "creating the unprivileged account $TAVIK_WINE_ACCOUNT that Wine runs as"
        useradd --system --create-home --shell /usr/sbin/nologin "$TAVIK_WINE_ACCOUNT" || return 1
    fi
    tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavik-wine-tmp.XXXXXX")" || return 1
    chown "$TAVIK_WINE_ACCOUNT:" "$tmp" || return 1
    printf '%s\n' "$tmp" >"$TAVIK_STATE_DIR/wine-tmpdir"
    printf '%s\n' "$TAVIK_WINE_ACCOUNT" >"$TAVIK_STATE_DIR/wine-account"
}

# The account Wine runs as, once tavik_wine_prefix has prepared it; empty for the caller.
tavik_wine_account() { cat "$TAVIK_STATE_DIR/wine-account" 2>/dev/null; }

# Runs a command as the account Wine runs as, with the caller's environment and the
# account's own TMPDIR.
tavik_as_wine_user() {
    local account
    account="$(tavik_wine_account)"
    if [[ -z "$account" ]]; then
        "$@"
        return
    fi
    runuser -u "$account" -- env TMPDIR="$(cat "$TAVIK_STATE_DIR/wine-tmpdir")" "$@"
}

# Gives files put into a prefix (the programs under test) to the account Wine runs as.
tavik_wine_own() {
    local account
    account="$(tavik_wine_account)"
    [[ -z "$account" ]] || chown -R "$account:" "$@"
}

# Installs whatever of TAVIK_PACKAGES (or the packages given as arguments) is
# not installed yet. Runs "apt-get update" once, and only when something is missing.
tavik_install_packages() {
    local pkgs=("$@") missing=() p status
    ((${#pkgs[@]})) || pkgs=("${TAVIK_PACKAGES[@]}")
    for p in "${pkgs[@]}"; do
        status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
        [[ "$status" == "install ok installed" ]] || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    tavik_log "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    _tavik_as_root apt-get update -qq || return 1
    _tavik_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# Environment for every wine run. The locale named in LC_ALL is what makes Wine pick
# its ANSI code page (LANG alone is not enough when the locale is not generated on the
# host): zh_CN.UTF-8 gives 936, TAVIK_WINE_LOCALE may name another (see
# tavik_locale_of_code_page). No mono/gecko installers: they would pop up dialogs.
tavik_wine_env() {
    export WINEDEBUG=-all
    # (bash itself complains when the locale is not generated on the host; wine does not need it)
    { export LC_ALL="${TAVIK_WINE_LOCALE:-zh_CN.UTF-8}"; } 2>/dev/null
    export WINEARCH=win64
    export WINEDLLOVERRIDES="${TAVIK_WINEDLLOVERRIDES:-mscoree=;mshtml=}"
}

# The locale that gives Wine the ANSI code page CP: 936 (Simplified Chinese), 950
# (Traditional Chinese) or 1252 (Western).
tavik_locale_of_code_page() {
    case "$1" in
    936) echo zh_CN.UTF-8 ;;
    950) echo zh_TW.UTF-8 ;;
    1252) echo en_US.UTF-8 ;;
    *) return 1 ;;
    esac
}

# Runs one command with the wine environment and WINEPREFIX=PREFIX, without
# changing the caller's environment:  tavik_wine_run PREFIX wine foo.exe ...
tavik_wine_run() {
    local prefix="$1"
    shift
    (
        tavik_wine_env
        export WINEPREFIX="$prefix"
        "$@"
    )
}

# The version of the recipe below: a template made by another recipe has its own folder,
# so checkouts of different ages can share the cache.
TAVIK_TEMPLATE_RECIPE=3

# The template is made by the user Wine runs as, in that user's cache, so that its
# profile (C:\users\NAME) is in the template and not made anew at the first start in
# every copy.
tavik_template_dir() {
    local account cache="${XDG_CACHE_HOME:-$HOME/.cache}"
    account="$(tavik_wine_account)"
    [[ -z "$account" ]] || cache="$(getent passwd "$account" | cut -d: -f6)/.cache"
    printf '%s\n' "$cache/tavik/wine-template-r$TAVIK_TEMPLATE_RECIPE"
}

# Builds the template prefix if it is missing or was made by another wine
# version. Safe against concurrent callers (an exclusive flock on its lock file;
# copies take it shared).
_tavik_ensure_template() {
    local tpl base stamp want tmp
    tpl="$(tavik_template_dir)"
    base="$(dirname "$tpl")"
    tavik_as_wine_user mkdir -p "$base" || return 1
    want="$(wine --version 2>/dev/null | head -n1)"
    stamp="$tpl/.tavik-template"
    (
        flock 9
        if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
            exit 0
        fi
        tavik_log "creating wine template prefix in $tpl (once, ~15 s)"
        rm -rf "$tpl" "$tpl".new.*
        tmp="$(mktemp -d "$tpl.new.XXXXXX")" || exit 1
        tavik_wine_own "$tmp" || exit 1
        (
            tavik_wine_env
            export WINEPREFIX="$tmp"
            tavik_as_wine_user wineboot -i >/dev/null 2>&1
            tavik_as_wine_user wineserver -w
            # Without a window manager Wine waits ~2 s on every hide/destroy of a
            # top-level window unless its windows are unmanaged.
            tavik_as_wine_user wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
            # Windows draws Chinese in any UI font through font linking, whatever its
            # code page: the fonts' system links name Microsoft YaHei UI (MSYH.TTC). The
            # installed CJK font stands in for it, so that Chinese texts show under code
            # pages 1252 and 950 as well.
            tavik_as_wine_user ln -sf "$TAVIK_CJK_FONT" "$tmp/drive_c/windows/Fonts/msyh.ttc"
            tavik_as_wine_user wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
                /v 'Microsoft YaHei UI' /t REG_SZ /d "$TAVIK_CJK_FONT_FAMILY" /f >/dev/null 2>&1
            tavik_as_wine_user wineserver -w
        ) || { rm -rf "$tmp"; exit 1; }
        if ! grep -q '"Managed"="N"' "$tmp/user.reg" 2>/dev/null; then
            tavik_log "template prefix: setting Managed=N failed"
            rm -rf "$tmp"
            exit 1
        fi
        printf '%s\n' "$want" >"$tmp/.tavik-template"
        mv "$tmp" "$tpl"
    ) 9>"$tpl.lock"
}

# Prints the path of a new prefix copied from the template. The prefix is
# remembered; tavik_stop_started stops its wineserver and removes it.
tavik_wine_prefix() {
    local tpl fresh
    _tavik_wine_account_ready || { tavik_log "cannot prepare the account Wine runs as"; return 1; }
    _tavik_ensure_template || { tavik_log "cannot create the wine template prefix"; return 1; }
    tpl="$(tavik_template_dir)"
    fresh="$(mktemp -d "${TMPDIR:-/tmp}/tavik-wine.XXXXXX")" || return 1
    if ! (flock -s 9 && cp -a --reflink=auto "$tpl/." "$fresh/") 9>"$tpl.lock"; then
        rm -rf "$fresh"
        return 1
    fi
    rm -f "$fresh/.tavik-template"
    printf '%s\n' "$fresh" >>"$TAVIK_STATE_DIR/prefixes"
    if [[ -n "${TAVIK_WINE_DPI:-}" ]]; then
        _tavik_set_prefix_dpi "$fresh" "$TAVIK_WINE_DPI" || return 1
    fi
    # Wine insists that the prefix belongs to the user running it.
    tavik_wine_own "$fresh" || return 1
    printf '%s\n' "$fresh"
}

# Sets the display DPI of a prefix no Wine process has opened yet: LogPixels in
# HKCU\Control Panel\Desktop and in HKLM\...\Hardware Profiles\Current\Software\Fonts,
# written into the registry files themselves (every process reads it when it starts).
_tavik_set_prefix_dpi() {
    local prefix="$1" dpi="$2" value file tmp
    # The two keys as the registry files name them (awk -v halves the backslashes).
    local desktop='[Control Panel\\\\Desktop]'
    local fonts='[System\\\\CurrentControlSet\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts]'
    [[ "$dpi" =~ ^[1-9][0-9]*$ ]] || {
        tavik_log "not a DPI: $dpi"
        return 1
    }
    value="$(printf '"LogPixels"=dword:%08x' "$dpi")"
    for file in user.reg system.reg; do
        tmp="$(mktemp)" || return 1
        # In the key's section, the value replaces one of that name or is added after the
        # section's header lines (its name and the "#" options below it).
        awk -v key="$desktop" -v key2="$fonts" -v value="$value" '
            function flush() { if (pending) { print value; pending = 0 } }
            /^\[/ {
                flush()
                inside = index($0, key " ") == 1 || index($0, key2 " ") == 1
                pending = inside
                print
                next
            }
            inside && /^#/ { print; next }
            inside && /^"LogPixels"=/ { flush(); next }
            { flush(); print }
            END { flush() }' "$prefix/$file" >"$tmp" || {
            rm -f "$tmp"
            return 1
        }
        cat "$tmp" >"$prefix/$file"
        rm -f "$tmp"
    done
    grep -q "^$value" "$prefix/user.reg" && grep -q "^$value" "$prefix/system.reg"
}

# Runs the Windows program PROGRAM (a C:\ path) of PREFIX, for at most SECONDS, as every
# test program runs: ExitWindowsEx starts system32\wineboot.exe, where the stand-in that
# records power requests is expected. Wine also runs "wineboot --init" when a session
# opens (first process of a new wineserver), and that one must be Wine's own. So a
# persistent wineserver is started, the session opened by a process without the
# override, and only then PROGRAM runs with WINEDLLOVERRIDES=wineboot.exe=n, which it
# and everything it starts inherit (Wine reads the override from the Unix environment).
# With --windows-unwritable, drive_c/windows is made unwritable for the account Wine runs
# as, as C:\WINDOWS is for a standard user on Windows: once the session is open (a prefix
# update at its opening writes there) and before PROGRAM starts. tavik_remove_prefix and
# tavik_stop_started give it back.
# Runs in the current folder; output goes to the caller's.
tavik_wine_session() {
    local unwritable=0
    if [[ "${1:-}" == --windows-unwritable ]]; then
        unwritable=1
        shift
    fi
    local prefix="$1" limit="$2"
    shift 2
    (
        tavik_wine_env
        export WINEPREFIX="$prefix"
        tavik_as_wine_user wineserver -p || exit 1
        tavik_as_wine_user timeout 120 wine cmd.exe /c exit 0 || {
            echo "could not start a wine session"
            exit 1
        }
        if ((unwritable)); then
            chmod a-w "$prefix/drive_c/windows" || exit 1
            if tavik_as_wine_user test -w "$prefix/drive_c/windows"; then
                echo "$prefix/drive_c/windows stays writable for the account Wine runs as"
                exit 1
            fi
        fi
        export WINEDLLOVERRIDES="wineboot.exe=n;$WINEDLLOVERRIDES"
        tavik_as_wine_user timeout -k 10 "$limit" wine "$@"
    )
}

# Records a process started in the background, so that tavik_stop_started stops it.
tavik_remember_pid() { printf '%s\n' "$1" >>"$TAVIK_STATE_DIR/pids"; }

# Takes a process that has ended off the record (its PID may be given to another).
tavik_forget_pid() {
    [[ -f "$TAVIK_STATE_DIR/pids" ]] || return 0
    grep -vxF -- "$1" "$TAVIK_STATE_DIR/pids" >"$TAVIK_STATE_DIR/pids.new" || true
    mv "$TAVIK_STATE_DIR/pids.new" "$TAVIK_STATE_DIR/pids"
}

# Starts Xvfb on the first free display from :90 upward (1024x768x24), waits
# until it answers and exports DISPLAY. The PID is remembered.
tavik_start_xvfb() {
    local n pid i
    for ((n = 90; n < 190; n++)); do
        [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$TAVIK_STATE_DIR/xvfb-$n.log" 2>&1 &
        pid=$!
        for ((i = 0; i < 100; i++)); do
            if ! kill -0 "$pid" 2>/dev/null; then
                pid=""
                break
            fi
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then
                tavik_remember_pid "$pid"
                export DISPLAY=":$n"
                TAVIK_XVFB_PID=$pid
                return 0
            fi
            sleep 0.1
        done
        if [[ -n "$pid" ]]; then # never answered: give up on this one
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    tavik_log "could not start Xvfb"
    return 1
}

# Stops the display tavik_start_xvfb started, if it is still running, and unsets DISPLAY.
tavik_stop_xvfb() {
    [[ -n "${TAVIK_XVFB_PID:-}" ]] || return 0
    kill "$TAVIK_XVFB_PID" 2>/dev/null
    wait "$TAVIK_XVFB_PID" 2>/dev/null
    tavik_forget_pid "$TAVIK_XVFB_PID"
    unset TAVIK_XVFB_PID DISPLAY
}

# Stops the wineserver of one prefix and the programs it serves (only that prefix), as
# the user it runs as.
_tavik_stop_wineserver() {
    (
        export WINEPREFIX="$1"
        tavik_as_wine_user wineserver -k >/dev/null 2>&1 || true
        tavik_as_wine_user wineserver -w >/dev/null 2>&1 || true
    )
}

# Gives drive_c/windows of a prefix back the write permission tavik_wine_session
# --windows-unwritable took from it: a caller who is not root could not delete it otherwise.
_tavik_windows_folder_writable() {
    [[ -d "$1/drive_c/windows" ]] && chmod u+w "$1/drive_c/windows"
}

# Stops the wineserver of one prefix (only that prefix) and deletes the prefix.
tavik_remove_prefix() {
    local p="$1"
    [[ -n "$p" && -d "$p" ]] || return 0
    _tavik_stop_wineserver "$p"
    _tavik_windows_folder_writable "$p"
    rm -rf "$p"
    if [[ -f "$TAVIK_STATE_DIR/prefixes" ]]; then
        grep -vxF -- "$p" "$TAVIK_STATE_DIR/prefixes" >"$TAVIK_STATE_DIR/prefixes.new" || true
        mv "$TAVIK_STATE_DIR/prefixes.new" "$TAVIK_STATE_DIR/prefixes"
    fi
}

# Stops everything the functions above started: the wineservers of the
# prefixes we created (then removes those prefixes unless TAVIK_KEEP_PREFIX=1)
# and the recorded processes, each by its PID; then removes the account's TMPDIR and,
# in the shell that made it, the state folder.
tavik_stop_started() {
    local p pid i
    if [[ -f "$TAVIK_STATE_DIR/prefixes" ]]; then
        while IFS= read -r p; do
            [[ -n "$p" && -d "$p" ]] || continue
            _tavik_stop_wineserver "$p"
            _tavik_windows_folder_writable "$p"
            [[ "${TAVIK_KEEP_PREFIX:-0}" == 1 ]] || rm -rf "$p"
        done <"$TAVIK_STATE_DIR/prefixes"
        : >"$TAVIK_STATE_DIR/prefixes"
    fi
    if [[ -f "$TAVIK_STATE_DIR/pids" ]]; then
        while IFS= read -r pid; do
            [[ "$pid" =~ ^[0-9]+$ ]] || continue
            kill "$pid" 2>/dev/null || continue
            for ((i = 0; i < 50; i++)); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -9 "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done <"$TAVIK_STATE_DIR/pids"
        : >"$TAVIK_STATE_DIR/pids"
    fi
    if [[ -f "$TAVIK_STATE_DIR/wine-tmpdir" ]]; then
        rm -rf "$(cat "$TAVIK_STATE_DIR/wine-tmpdir")"
        rm -f "$TAVIK_STATE_DIR/wine-tmpdir" "$TAVIK_STATE_DIR/wine-account"
    fi
    unset TAVIK_XVFB_PID
    if [[ "${TAVIK_STATE_DIR_OWNER:-}" == "$$" ]]; then
        rm -rf "$TAVIK_STATE_DIR"
        unset TAVIK_STATE_DIR_OWNER
    fi
}
