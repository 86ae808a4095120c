# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the scripts beside it: a private virtual X display with a window manager (openbox)
# and a system tray (trayer, XEmbed), and a client in a home folder of its own with automatic
# upload on. Needs: xvfb openbox trayer xdotool.
# shellcheck shell=bash

desktop_pids=()

# desktop_start THEME: sets DISPLAY to a free display with openbox and a tray at the top right,
# on a white (light) or black (dark) desktop.
desktop_start() {
    local theme=$1 number=90 tint root=-wr
    while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
    [[ $theme == dark ]] && root=-br
    Xvfb ":$number" -screen 0 1024x640x24 "$root" -nolisten tcp >/dev/null 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.1; done
    export DISPLAY=":$number"
    openbox >/dev/null 2>&1 &
    desktop_pids+=($!)
    sleep 0.5
    [[ $theme == dark ]] && tint=0x303030 || tint=0xdddddd
    trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
        --transparent true --alpha 0 --tint "$tint" >/dev/null 2>&1 &
    desktop_pids+=($!)
    sleep 0.5
}

# Ends what desktop_start started, the display last.
desktop_stop() {
    local k
    for ((k = ${#desktop_pids[@]} - 1; k >= 0; k--)); do
        kill "${desktop_pids[k]}" 2>/dev/null
        wait "${desktop_pids[k]}" 2>/dev/null
    done
    desktop_pids=()
}

# client_home DIR THEME: a home folder whose client has automatic upload on, an empty mail
# folder, the upload page as its last page, and the given theme.
client_home() {
    local home=$1 theme=$2
    local prefs="$home/.config/vendlore/net.vendlore.client"
    mkdir -p "$prefs" "$home/mail" "$home/.config/vendlore-appearance" "$home/run"
    chmod 700 "$home/.config/vendlore" "$prefs" "$home/run"
    printf '{"AutoUpload": true, "MailDir": "file://%s/mail", "currentPage": "process"}\n' \
        "$home" >"$prefs/preferences.json"
    printf '{"theme":"%s","scale":1,"primary_color":"blue"}\n' "$theme" \
        >"$home/.config/vendlore-appearance/settings.json"
}

# client_start BINARY HOME [ARG...]: starts the client there; sets client_pid.
client_start() {
    local binary=$1 home=$2
    shift 2
    env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 "$binary" "$@" >"$home/client.log" 2>&1 &
    client_pid=$!
}

# The X id of the shown main window, or nothing. The tray icon's window (and a notification
# balloon) bear the same name, so the main window is told by its size.
shown_main_window() {
    local id width
    for id in $(xdotool search --onlyvisible --name '^Vendlore$' 2>/dev/null); do
        width=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')
        if [[ -n $width && $width -ge 300 ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The main window's X id once it is shown (empty after 20 s).
main_window() {
    for _ in $(seq 200); do
        shown_main_window && return 0
        sleep 0.1
    done
    return 1
}

# Closes the main window as its close button does (openbox's Alt+F4).
close_main_window() {
    local id
    id=$(main_window)
    [[ -n $id ]] || return 1
    # Typed as a person would (XTEST), so that the window manager's key binding sees it.
    xdotool windowactivate --sync "$id" && xdotool key alt+F4
    for _ in $(seq 100); do
        shown_main_window >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
