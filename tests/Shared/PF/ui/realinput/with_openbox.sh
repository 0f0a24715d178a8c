#!/bin/sh
# Runs a command on the current X display with openbox managing the windows,
# as a desktop does, and stops the window manager afterwards.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null' EXIT
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "openbox did not start" >&2
        exit 1
    fi
    sleep 0.05
done
"$@"
