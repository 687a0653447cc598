#!/bin/sh
# Runs a program on a virtual X display of its own: the first free display
# from MIRVO_XVFB_FIRST to MIRVO_XVFB_LAST (60 to 69 unless set). Exits 77,
# which CTest counts as skipped, when Xvfb is not installed.
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }
[ $# -ge 1 ] || { echo "usage: $0 program [arguments]" >&2; exit 2; }

first=${MIRVO_XVFB_FIRST:-60}
last=${MIRVO_XVFB_LAST:-69}
ready=$(mktemp) || exit 1
trap 'rm -f "$ready"' EXIT

n=$first
server=
while [ "$n" -le "$last" ]; do
    : >"$ready"
    # Xvfb writes the display number to fd 3 once it accepts clients; it
    # exits at once when the display is taken.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$ready" 2>/dev/null &
    server=$!
    tries=0
    while [ ! -s "$ready" ] && kill -0 "$server" 2>/dev/null && [ "$tries" -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ -s "$ready" ] && kill -0 "$server" 2>/dev/null; then
        break
    fi
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
    n=$((n + 1))
done
[ -n "$server" ] || { echo "no free display from :$first to :$last" >&2; exit 1; }

DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
