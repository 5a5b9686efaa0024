#!/usr/bin/env bash
# Runs a command on a private X server with a window manager: Xvfb on the
# first free display from :90 on, and openbox on it. Both end with the command.
set -u
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "${display:-}" ] || { echo "no free X display between :90 and :140" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() { [ -n "$wm" ] && kill "$wm" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
