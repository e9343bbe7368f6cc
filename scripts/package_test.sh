#!/usr/bin/env bash
# The Debian package as an office machine gets it: builds the .deb with
# cpack, unpacks it into a temporary root (dpkg-deb -x), checks the desktop
# entry and that no installed file points into the build tree, then starts
# the unpacked company chooser against the test server on the test X
# display, picks the demo company in it and sees the unpacked program open
# that company's application.
#
#   scripts/package_test.sh <build dir>
#
# Needs the test server and display that test.sh exports
# (VARNOK05_TEST_HOST/_PORT/_USER/_PASSWORD, VARNOK05_TEST_DISPLAY).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:?usage: $0 <build dir>}" && pwd)
: "${VARNOK05_TEST_PORT:?no test server}" "${VARNOK05_TEST_DISPLAY:?no test display}"

DEMO_ICO=46345701
DB_NAME=varnok_package
MAIN_TITLE="Varnok05 - evidence a revize nároku kreditu"
CHOOSER_TITLE="Varnok05 - výběr firmy"

WORK=$BUILD/package-test
PIDS=()

log() { echo "package_test: $*" >&2; }
fail() {
  log "FAIL: $*"
  exit 1
}

cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"
}

# Waits up to 30 s for a window whose title is exactly the text; prints
# its id.
wait_for_window() {
  local title=$1 i id
  for ((i = 0; i < 150; i++)); do
    id=$(DISPLAY=$VARNOK05_TEST_DISPLAY xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

client() {
  mariadb --no-defaults --host="${VARNOK05_TEST_HOST:-127.0.0.1}" --port="$VARNOK05_TEST_PORT" \
    --user="$VARNOK05_TEST_USER" --password="$VARNOK05_TEST_PASSWORD" \
    --default-character-set=utf8mb4 "$@"
}

rm -rf "$WORK"
mkdir -p "$WORK"
DESTROOT=$WORK/root
PREFIX=$(cache_value CMAKE_INSTALL_PREFIX)
DATADIR=$(cache_value VARNOK_DESKTOP_DATADIR)
[ -n "$PREFIX" ] || fail "no CMAKE_INSTALL_PREFIX in $BUILD/CMakeCache.txt"

# --- build and unpack the package -------------------------------------------
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/cpack" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack"; }
DEB=$(find "$WORK/cpack" -maxdepth 1 -name 'varnok05_*.deb' | head -n 1)
[ -n "$DEB" ] || fail "cpack wrote no .deb"
dpkg-deb -x "$DEB" "$DESTROOT"
BIN=$DESTROOT$PREFIX/bin
for f in varnok05 varnok05-vyber zadost.fr3 texty.txt; do
  [ -f "$BIN/$f" ] || fail "the package lacks $PREFIX/bin/$f"
done
[ -f "$DESTROOT$PREFIX/varnok05.ini.example" ] || fail "the package lacks varnok05.ini.example"
for f in create.sql upgrade.sql account.sql; do
  [ -f "$DESTROOT$PREFIX/sql/$f" ] || fail "the package lacks $PREFIX/sql/$f"
done
dpkg-deb -f "$DEB" Depends | grep -q libqt6svg6 || fail "Depends lacks libqt6svg6"

# --- the desktop entry --------------------------------------------------------
ENTRIES=("$DESTROOT$DATADIR"/applications/*.desktop)
[ -f "${ENTRIES[0]}" ] || fail "no desktop entry under $DATADIR/applications"
desktop-file-validate "${ENTRIES[@]}" || fail "desktop-file-validate"
grep -qxF "Exec=$PREFIX/bin/varnok05-vyber" "${ENTRIES[0]}" || fail "the desktop entry does not start the chooser"
grep -qxF "Path=$PREFIX/bin" "${ENTRIES[0]}" || fail "the desktop entry does not start in $PREFIX/bin"
[ -f "$DESTROOT$DATADIR/icons/hicolor/scalable/apps/varnok05.svg" ] || fail "no icon"

# --- nothing needs the build tree ---------------------------------------------
if grep -rlF --binary-files=text -- "$BUILD" "$DESTROOT"; then
  fail "installed files name the build tree $BUILD"
fi
if grep -rlF --binary-files=text -- "$ROOT" "$DESTROOT"; then
  fail "installed files name the source tree $ROOT"
fi
for program in "$BIN/varnok05" "$BIN/varnok05-vyber"; do
  if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
    fail "$program carries a library search path"
  fi
  if ldd "$program" | grep -F 'not found'; then
    fail "$program misses libraries"
  fi
done

# --- the demo data on the test server, the configuration file ---------------
client -e "DROP DATABASE IF EXISTS $DB_NAME;
  CREATE DATABASE $DB_NAME CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci"
client "$DB_NAME" <"$ROOT/db/schema.sql"
client "$DB_NAME" <"$ROOT/db/demo.sql"
printf '[LogOn]\r\nIP=%s\r\nPassword=%s\r\nUser=%s\r\nSQLport=%s\r\nDatabase=%s\r\n' \
  "${VARNOK05_TEST_HOST:-127.0.0.1}" "$VARNOK05_TEST_PASSWORD" "$VARNOK05_TEST_USER" \
  "$VARNOK05_TEST_PORT" "$DB_NAME" | iconv -f UTF-8 -t WINDOWS-1250 >"$DESTROOT$PREFIX/varnok05.ini"

# --- the chooser starts the program -------------------------------------------
# Started like the desktop entry does: in the program directory. The
# program it starts inherits the SQL log on standard error.
(cd "$BIN" && exec env DISPLAY="$VARNOK05_TEST_DISPLAY" VARNOK05_SQL_LOG=1 \
  ./varnok05-vyber </dev/null >"$WORK/programs.log" 2>&1) &
PIDS+=($!)
CHOOSER=$(wait_for_window "$CHOOSER_TITLE") || { cat "$WORK/programs.log" >&2; fail "no chooser window"; }
log "chooser window $CHOOSER"
grep -q '^SQL> select ico, nazevpodni, posta from adresar' "$WORK/programs.log" ||
  { cat "$WORK/programs.log" >&2; fail "the chooser did not read the companies"; }

# The filter has the focus: type the company number, Enter starts it.
export DISPLAY=$VARNOK05_TEST_DISPLAY
xdotool windowfocus --sync "$CHOOSER"
xdotool type --delay 20 "$DEMO_ICO"
xdotool key Return
MAIN=$(wait_for_window "$MAIN_TITLE") || { cat "$WORK/programs.log" >&2; fail "the chooser started no program"; }
PROGRAM_PID=$(xdotool getwindowpid "$MAIN")
PIDS+=("$PROGRAM_PID")
log "program window $MAIN (pid $PROGRAM_PID)"

# The unpacked program was started from its directory with the company.
[ "$(readlink "/proc/$PROGRAM_PID/exe")" = "$BIN/varnok05" ] || fail "not the unpacked program"
[ "$(readlink "/proc/$PROGRAM_PID/cwd")" = "$BIN" ] || fail "not started in $BIN"
tr '\0' '\n' <"/proc/$PROGRAM_PID/cmdline" | sed -n 2p | grep -qxF "$DEMO_ICO" || fail "not started with $DEMO_ICO"

# The application row is open: the window's first opening ends with
# "start transaction" after the row's select, and no stop box came up.
for ((i = 0; i < 100; i++)); do
  grep -q '^SQL> start transaction' "$WORK/programs.log" && break
  sleep 0.2
done
grep -q "^SQL> select \* from zadost_kredit where ico = \"$DEMO_ICO\"" "$WORK/programs.log" ||
  { cat "$WORK/programs.log" >&2; fail "the program did not select the company's row"; }
grep -q '^SQL> start transaction' "$WORK/programs.log" ||
  { cat "$WORK/programs.log" >&2; fail "the program did not open the row"; }
if xdotool search --onlyvisible --name '^Varnok05( - kredity)?$' >/dev/null 2>&1; then
  import -window root "$WORK/screen.png" || true
  fail "a message box is up (see $WORK/screen.png)"
fi
xdotool search --name "^${CHOOSER_TITLE}\$" >/dev/null || fail "the chooser closed"
import -window root "$WORK/screen.png" || true
log "package $(basename "$DEB") unpacked and running; picture in $WORK/screen.png"
