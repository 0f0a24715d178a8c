#!/usr/bin/env bash
# Runs a command on an X server of its own, as xvfb-run does, for suites that
# run side by side: the server itself takes the first free display number
# (choosing one from the lock files present, as `xvfb-run -a` does, lets two
# runs pick the same), and it never resets when its last client disconnects
# (a suite whose next test connected during the reset was refused). Only
# clients given its cookie may connect.
#   run_on_own_display.sh [-s "server arguments"] command...
set -euo pipefail
server_args=(-screen 0 1280x1024x24)
if [[ ${1-} == -s ]]; then
    read -r -a server_args <<<"$2"
    shift 2
fi
scratch=$(mktemp -d)
server=
finish() {
    if [[ -n $server ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 143' TERM INT
export XAUTHORITY=$scratch/authority
: >"$XAUTHORITY"
cookie=$(mcookie)
# The server reads every cookie in the file, whatever display it names.
xauth -q add :0 . "$cookie"
mkfifo "$scratch/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$XAUTHORITY" "${server_args[@]}" \
    3>"$scratch/display" 2>"$scratch/server.log" &
server=$!
if ! read -r -t 60 number <"$scratch/display" || [[ -z $number ]]; then
    echo "run_on_own_display.sh: Xvfb did not start" >&2
    cat "$scratch/server.log" >&2
    exit 1
fi
xauth -q add ":$number" . "$cookie"
export DISPLAY=:$number
"$@"
