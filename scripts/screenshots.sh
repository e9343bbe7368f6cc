#!/usr/bin/env bash
# Pictures of the main window for judging its look, on the demo data:
# each page and the warning dialog, once with the captions of
# resources/texty.txt and once with the window description's placeholders;
# with the captions also the print preview, the company chooser, the
# question of a save that meets another clerk's save, the box of a save
# kept waiting by a lock, and the administrator's check in a terminal.
#
#   scripts/screenshots.sh [<build dir>] [--docs]     (default: build)
#
# Builds the tools, starts a private demo database server in
# <build dir>/screenshot-db (fresh each time) and writes
# <build dir>/screenshots/{captions,placeholders}-*.png. Without --docs the
# window is rendered offscreen (no X server needed, no title bar).
#
# --docs takes the pictures the guide docs/prirucka.md shows as a user sees
# them, with the window manager's title bar: on a private Xvfb display with
# openbox, the check in an xterm. It installs openbox and xterm when they
# are missing (only the pictures need them) and copies the pictures into
# docs/obrazky/ (commit them with the guide).
set -euo pipefail

DEMO_ICO=46345701
DEMO_YEAR=2017

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DOCS=0
ARGS=()
for a in "$@"; do
  if [ "$a" = --docs ]; then DOCS=1; else ARGS+=("$a"); fi
done
BUILD=${ARGS[0]:-$ROOT/build}
BUILD=$(mkdir -p "$BUILD" && cd "$BUILD" && pwd)
DB=$BUILD/screenshot-db
OUT=$BUILD/screenshots
WORK=$OUT/run

"$ROOT/scripts/deps.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" --target ui_screenshots varnok05-kontrola
TOOL=$BUILD/tests/ui_screenshots
CHECK=$BUILD/bin/varnok05-kontrola

XVFB_PID=
OPENBOX_PID=
cleanup() {
  [ -z "$OPENBOX_PID" ] || kill "$OPENBOX_PID" 2>/dev/null || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  "$ROOT/scripts/db.sh" stop "$DB" || true
}
trap cleanup EXIT
"$ROOT/scripts/db.sh" wipe "$DB"
"$ROOT/scripts/db.sh" start "$DB" --demo
# shellcheck disable=SC1091
. "$DB/env"

# The window reads varnok05.ini from the parent of its program directory
# and the caption file from the current directory.
rm -rf "$WORK"
mkdir -p "$WORK/bin"
printf '[LogOn]\r\nIP=%s\r\nPassword=%s\r\nUser=%s\r\nSQLport=%s\r\nDatabase=%s\r\n' \
  "$VARNOK05_DB_HOST" "$VARNOK05_DB_PASSWORD" "$VARNOK05_DB_USER" "$VARNOK05_DB_PORT" \
  "$VARNOK05_DB_NAME" | iconv -f UTF-8 -t WINDOWS-1250 >"$WORK/varnok05.ini"

if [ "$DOCS" -eq 1 ]; then
  missing=()
  for p in openbox xterm; do
    command -v "$p" >/dev/null || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    SUDO=
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # Xvfb picks a free display number itself and writes it once it accepts
  # connections.
  fdfile=$OUT/xvfb.display
  mkdir -p "$OUT"
  rm -f "$fdfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" </dev/null >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 150); do
    [ -s "$fdfile" ] && break
    sleep 0.2
  done
  [ -s "$fdfile" ] || { cat "$OUT/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$fdfile")"
  xsetroot -solid '#3a5a8c' 2>/dev/null || true
  openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  sleep 1
  export QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR=$WORK/xdg-runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cp "$ROOT/resources/texty.txt" "$WORK/bin/texty.txt"
cp "$ROOT/resources/zadost.fr3" "$WORK/bin/zadost.fr3"
(cd "$WORK/bin" && "$TOOL" "$OUT" captions "$WORK/bin" "$DEMO_ICO" "$DEMO_YEAR")
if [ "$DOCS" -eq 1 ]; then
  # The administrator's check as it reads in a terminal. It reads the
  # configuration from the parent of its own directory, as the program.
  cp "$CHECK" "$WORK/bin/varnok05-kontrola"
  # A terminal tall enough for every line of the check's output.
  rows=$(cd "$WORK/bin" && ./varnok05-kontrola | awk '{ n += int(length($0) / 132) + 1 } END { print n + 3 }' || true)
  xterm -geometry "132x${rows}+20+20" -fa 'DejaVu Sans Mono' -fs 9 -bg white -fg black \
    -T 'varnok05-kontrola' -e bash -c "cd '$WORK/bin' && printf '%s\n' '\$ ./varnok05-kontrola' && ./varnok05-kontrola; printf '\$ '; sleep 30" &
  XTERM_PID=$!
  sleep 4
  id=$(xdotool search --sync --pid "$XTERM_PID" | head -n 1)
  import -frame -window "$id" "$OUT/captions-kontrola.png"
  kill "$XTERM_PID" 2>/dev/null || true
fi
# Without the caption file the window keeps its placeholders (the missing
# file is reported and answered).
rm "$WORK/bin/texty.txt"
(cd "$WORK/bin" && "$TOOL" "$OUT" placeholders "$WORK/bin" "$DEMO_ICO" "$DEMO_YEAR")

echo "screenshots.sh: pictures in $OUT" >&2
if [ "$DOCS" -eq 1 ]; then
  mkdir -p "$ROOT/docs/obrazky"
  # The guide's picture of the check (kontrola.png) shows the installed
  # package run as a clerk (runuser -u jana -- /opt/varnok05/bin/varnok05-kontrola
  # in an xterm of the same font), not this build tree: it is taken by hand
  # after "apt install ./varnok05_*.deb"; captions-kontrola.png stays here.
  for f in page1 page2 page3 page4 pozor preview chooser-filter conflict historie wait; do
    cp "$OUT/captions-$f.png" "$ROOT/docs/obrazky/$f.png"
  done
  echo "screenshots.sh: guide pictures in $ROOT/docs/obrazky" >&2
fi
