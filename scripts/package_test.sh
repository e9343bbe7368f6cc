#!/usr/bin/env bash
# The Debian package as an office machine gets it: builds the .deb with
# cpack, unpacks it into a temporary root (dpkg-deb -x), checks the desktop
# entry and that no installed file points into the build tree, then starts
# the unpacked company chooser against the test server on the test X
# display, picks the demo company in it and sees the unpacked program open
# that company's application. As root, two clerks then share the program
# directory, and the commands of the guide's administrator part run
# (scripts/guide_commands.py).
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
# The tables from the package's create.sql and, where the server's root is
# at hand (its socket), the program's account from account.sql: the least
# rights, a password with Czech letters.
client -e "DROP DATABASE IF EXISTS $DB_NAME;
  CREATE DATABASE $DB_NAME CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci"
client "$DB_NAME" <"$DESTROOT$PREFIX/sql/create.sql"
client "$DB_NAME" <"$ROOT/db/demo.sql"
DB_USER=$VARNOK05_TEST_USER
DB_PASSWORD=$VARNOK05_TEST_PASSWORD
if [ -n "${VARNOK05_TEST_SOCKET:-}" ]; then
  DB_USER=varnok_pkg
  DB_PASSWORD=Křeček
  DB_HOST=${VARNOK05_TEST_HOST:-127.0.0.1}
  root_client() {
    mariadb --no-defaults --protocol=socket --socket="$VARNOK05_TEST_SOCKET" --user=root \
      --default-character-set=utf8mb4 "$@"
  }
  root_client -e "DROP USER IF EXISTS '$DB_USER'@'$DB_HOST'"
  root_client --init-command="SET @ucet = '$DB_USER', @sit = '$DB_HOST', @heslo = '$DB_PASSWORD'" \
    "$DB_NAME" <"$DESTROOT$PREFIX/sql/account.sql" >"$WORK/account.log" ||
    { cat "$WORK/account.log" >&2; fail "account.sql"; }
fi
write_configuration() {
  printf '[LogOn]\r\nIP=%s\r\nPassword=%s\r\nUser=%s\r\nSQLport=%s\r\nDatabase=%s\r\n' \
    "${VARNOK05_TEST_HOST:-127.0.0.1}" "$DB_PASSWORD" "$DB_USER" \
    "$VARNOK05_TEST_PORT" "$DB_NAME" | iconv -f UTF-8 -t WINDOWS-1250 >"$DESTROOT$PREFIX/varnok05.ini"
}
write_configuration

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

# --- two clerks share the program directory -----------------------------------
# As on an office machine after "apt install": the package's postinst runs
# on the unpacked tree (dpkg's DPKG_ROOT), two real accounts in the group
# varnok05 each save the template in the designer, print and close the
# window after the other, and a third account outside the group meets the
# configuration it may not read. Needs root (useradd, runuser).
for pid in "${PIDS[@]}"; do
  kill "$pid" 2>/dev/null || true
done
PIDS=()
if [ "$(id -u)" -ne 0 ]; then
  log "two clerks: skipped (needs root)"
  exit 0
fi

CLERKS=(v05ref1 v05ref2)
STRANGER=v05cizi
# The clerk the guide's administrator adds to the group.
GUIDE_CLERK=v05jana
CREATED_GROUP=0
getent group varnok05 >/dev/null || CREATED_GROUP=1
cleanup_accounts() {
  local u
  for u in "${CLERKS[@]}" "$STRANGER" "$GUIDE_CLERK"; do
    userdel "$u" 2>/dev/null || true
  done
  [ "$CREATED_GROUP" = 0 ] || groupdel varnok05 2>/dev/null || true
  [ -z "${VARNOK05_TEST_SOCKET:-}" ] || root_client -e "DROP USER IF EXISTS '$DB_USER'@'$DB_HOST'" || true
}
trap 'cleanup; sleep 0.5; cleanup_accounts' EXIT

# The configuration as the package leaves it (root:varnok05, 640), with the
# test server filled in.
rm -f "$DESTROOT$PREFIX/varnok05.ini"
dpkg-deb -e "$DEB" "$WORK/control"
DPKG_ROOT=$DESTROOT sh "$WORK/control/postinst" configure || fail "postinst"
write_configuration

mode() { stat -c '%U:%G %a' "$1"; }
[ "$(mode "$BIN")" = "root:root 755" ] || fail "$PREFIX/bin is $(mode "$BIN")"
for f in varnok05 varnok05-vyber varnok05-kontrola; do
  [ "$(mode "$BIN/$f")" = "root:root 755" ] || fail "$f is $(mode "$BIN/$f")"
done
for f in varnok05.INI zadost.pdf zadost.fr3 texty.txt; do
  [ "$(mode "$BIN/$f")" = "root:varnok05 664" ] || fail "$f is $(mode "$BIN/$f")"
done
[ "$(mode "$BIN/pdf")" = "root:varnok05 2775" ] || fail "pdf/ is $(mode "$BIN/pdf")"
[ "$(mode "$DESTROOT$PREFIX/varnok05.ini")" = "root:varnok05 640" ] || fail "varnok05.ini is $(mode "$DESTROOT$PREFIX/varnok05.ini")"

# "dpkg-reconfigure varnok05" (postinst configure) restores a deleted
# template and an emptied caption file as shipped, and leaves an office's
# edited file alone.
for f in zadost.fr3 texty.txt; do
  cmp -s "$DESTROOT$PREFIX/share/puvodni/$f" "$ROOT/resources/$f" || fail "no pristine $f under $PREFIX/share/puvodni"
done
rm -f "$BIN/zadost.fr3"
: >"$BIN/texty.txt"
DPKG_ROOT=$DESTROOT sh "$WORK/control/postinst" configure || fail "postinst restoring"
for f in zadost.fr3 texty.txt; do
  cmp -s "$BIN/$f" "$ROOT/resources/$f" || fail "postinst did not restore $f"
  [ "$(mode "$BIN/$f")" = "root:varnok05 664" ] || fail "restored $f is $(mode "$BIN/$f")"
done
printf '1;Vlastní;Eigene\r\n' | cat - "$ROOT/resources/texty.txt" >"$BIN/texty.txt"
DPKG_ROOT=$DESTROOT sh "$WORK/control/postinst" configure || fail "postinst again"
head -c 8 "$BIN/texty.txt" | grep -q '^1;Vlastn' || fail "postinst replaced the office's texty.txt"
cp "$ROOT/resources/texty.txt" "$BIN/texty.txt"

for u in "${CLERKS[@]}" "$STRANGER" "$GUIDE_CLERK"; do
  userdel "$u" 2>/dev/null || true
  home=$WORK/home/$u
  mkdir -p "$home/run"
  if [ "$u" = "$STRANGER" ] || [ "$u" = "$GUIDE_CLERK" ]; then
    useradd --no-create-home --home-dir "$home" --shell /bin/sh "$u"
  else
    useradd --no-create-home --home-dir "$home" --shell /bin/sh --groups varnok05 "$u"
  fi
  chown -R "$u:" "$home"
  chmod 700 "$home/run"
done

# Runs a command as a user, in the program directory, with the display.
as_user() {
  local u=$1
  shift
  (cd "$BIN" && exec runuser -u "$u" -- env -i PATH=/usr/bin:/bin HOME="$WORK/home/$u" USER="$u" \
    LANG=C.UTF-8 DISPLAY="$VARNOK05_TEST_DISPLAY" XDG_RUNTIME_DIR="$WORK/home/$u/run" \
    VARNOK05_SQL_LOG=1 "$@")
}

# The bottom panel's buttons, from the window's right edge.
click_button() {
  local win=$1 name=$2 WIDTH HEIGHT X Y SCREEN x
  eval "$(xdotool getwindowgeometry --shell "$win")"
  case $name in
    tisk) x=$((WIDTH - 237)) ;;
    konec) x=$((WIDTH - 65)) ;;
  esac
  xdotool mousemove --window "$win" "$x" $((HEIGHT - 30)) click 1
}
wait_gone() {
  local i
  for ((i = 0; i < 150; i++)); do
    xdotool search --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}
no_error_box() {
  if xdotool search --onlyvisible --name '^Varnok05$' >/dev/null 2>&1; then
    import -window root "$WORK/error.png" || true
    fail "$1: an error box is up (see $WORK/error.png)"
  fi
}

# An X server resets when its last client goes, and refuses connections
# meanwhile: one client stays connected while the programs come and go.
xdotool search --sync --name '^varnok05-package-test-never$' >/dev/null 2>&1 &
PIDS+=($!)

# Nothing of the programs can be changed by a clerk.
for attempt in "mv varnok05 varnok05.old" "cp /bin/true varnok05" "touch qt.conf" \
  "mkdir platforms" "ln -s /tmp zadost.pdf.new" "rm -f zadost.pdf" "touch ../lib/x"; do
  if as_user "${CLERKS[0]}" sh -c "$attempt" 2>/dev/null; then
    fail "a clerk could: $attempt"
  fi
done

# The check, as a clerk: every requirement met.
as_user "${CLERKS[0]}" ./varnok05-kontrola >"$WORK/check.log" 2>&1 ||
  { cat "$WORK/check.log" >&2; fail "varnok05-kontrola as a clerk"; }
grep -q '^✓ Zápis do adresáře programu' "$WORK/check.log" || { cat "$WORK/check.log" >&2; fail "no directory line"; }

# Outside the group: the configuration is reported, by name and reason.
status=0
as_user "$STRANGER" ./varnok05-kontrola >"$WORK/stranger.log" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$WORK/stranger.log" >&2; fail "the check passed for a user outside the group"; }
grep -qF "Nastavení připojení k databázi nelze načíst. Soubor „$DESTROOT$PREFIX/varnok05.ini“ nelze přečíst: chybí právo ke čtení." "$WORK/stranger.log" ||
  { cat "$WORK/stranger.log" >&2; fail "the unreadable configuration is not reported"; }
grep -q '^✗ Zápis do adresáře programu' "$WORK/stranger.log" || { cat "$WORK/stranger.log" >&2; fail "the stranger may write"; }
grep -qF "adduser $STRANGER varnok05" "$WORK/stranger.log" ||
  { cat "$WORK/stranger.log" >&2; fail "the stranger is not told to join the group"; }
# A configuration the group may not read (chmod 600): the mode is named,
# not the membership the clerk already has.
chmod 600 "$DESTROOT$PREFIX/varnok05.ini"
status=0
as_user "${CLERKS[0]}" ./varnok05-kontrola >"$WORK/mode.log" 2>&1 || status=$?
chmod 640 "$DESTROOT$PREFIX/varnok05.ini"
[ "$status" = 1 ] || { cat "$WORK/mode.log" >&2; fail "the check passed with the configuration at 600"; }
grep -qF "chmod 640 $DESTROOT$PREFIX/varnok05.ini" "$WORK/mode.log" ||
  { cat "$WORK/mode.log" >&2; fail "the group's missing read right is not named"; }
if grep -q 'adduser' "$WORK/mode.log"; then
  cat "$WORK/mode.log" >&2
  fail "a clerk in the group is told to join it"
fi
# The chooser says so in its error box and connects nowhere.
as_user "$STRANGER" ./varnok05-vyber </dev/null >"$WORK/stranger-chooser.log" 2>&1 &
STRANGER_PID=$!
PIDS+=("$STRANGER_PID")
BOX=$(wait_for_window 'Varnok05') || { cat "$WORK/stranger-chooser.log" >&2; fail "no error box for the stranger"; }
import -window root "$WORK/stranger.png" || true
# runuser does not pass the signal on: the chooser's own process ends.
kill "$(xdotool getwindowpid "$BOX")" 2>/dev/null || true
wait "$STRANGER_PID" 2>/dev/null || true
wait_gone '^Varnok05' || fail "the stranger's chooser stays"

clerk_day() {
  local u=$1 log=$WORK/$1.log main designer preview before
  # Marks of the previous clerk that each step must replace.
  printf 'stale\n' >"$BIN/zadost.pdf"
  printf '[TForm1]\r\nFormVersion=0\r\nroky_TabIndex=9\r\n' >"$BIN/varnok05.INI"
  before=$(stat -c %y "$BIN/zadost.fr3")

  as_user "$u" ./varnok05 "$DEMO_ICO" 2018 /edit </dev/null >"$log" 2>&1 &
  PIDS+=($!)
  main=$(wait_for_window "$MAIN_TITLE") || { cat "$log" >&2; fail "$u: no program window"; }
  # runuser does not pass a signal on: the cleanup ends the program itself.
  PIDS+=("$(xdotool getwindowpid "$main")")
  for ((i = 0; i < 100; i++)); do
    grep -q '^SQL> start transaction' "$log" && break
    sleep 0.2
  done
  no_error_box "$u: start"

  # The designer: the hot key, "tisk", Ctrl+S saves zadost.fr3.
  sleep 0.5
  xdotool key shift+ctrl+F10
  sleep 0.5
  click_button "$main" tisk
  designer=$(wait_for_window 'Návrhář sestavy - .*') || {
    import -window root "$WORK/$u-designer.png" || true
    fail "$u: no designer (see $WORK/$u-designer.png)"
  }
  xdotool windowfocus --sync "$designer" key ctrl+s
  sleep 1
  no_error_box "$u: saving the template"
  [ "$(stat -c %y "$BIN/zadost.fr3")" != "$before" ] || fail "$u: the template was not saved"
  xdotool key Escape
  wait_gone '^Návrhář sestavy' || fail "$u: the designer stays open"

  # The print: zadost.pdf, then the preview. A click that reaches the
  # window while it is still getting the focus back from the closed
  # designer can be lost (seen once in many runs): the clerk clicks again.
  click_button "$main" tisk
  preview=$(wait_for_window 'Náhled tisku') || {
    import -window root "$WORK/$u-print-first.png" || true
    click_button "$main" tisk
    preview=$(wait_for_window 'Náhled tisku')
  } || {
    import -window root "$WORK/$u-print.png" || true
    fail "$u: no preview (see $WORK/$u-print.png)"
  }
  no_error_box "$u: printing"
  head -c 4 "$BIN/zadost.pdf" | grep -q '%PDF' || fail "$u: zadost.pdf was not written"
  xdotool windowfocus --sync "$preview" key Escape
  wait_gone '^Náhled tisku$' || fail "$u: the preview stays open"

  # Closing: the window state.
  click_button "$main" konec
  wait_gone "^${MAIN_TITLE}\$" || { no_error_box "$u: closing"; fail "$u: the window stays open"; }
  grep -q 'roky_TabIndex=[0-8]' "$BIN/varnok05.INI" || fail "$u: the window state was not written: $(cat "$BIN/varnok05.INI")"

  for f in varnok05.INI zadost.pdf zadost.fr3; do
    [ "$(mode "$BIN/$f")" = "root:varnok05 664" ] || fail "$u: $f is now $(mode "$BIN/$f")"
  done
  log "$u: template saved, printed, window state written"
}
for u in "${CLERKS[@]}" "${CLERKS[0]}"; do
  clerk_day "$u"
done
log "two clerks share $PREFIX/bin"

# --- the administrator's commands of the guide --------------------------------
# Every command block of the guide's part "Pro správce" that is not marked
# for a real office server runs here, in the guide's order, on this unpacked
# package, the test server and the display (scripts/guide/shell.py lists the
# stand-ins); a failure names the guide's line.
python3 -B "$ROOT/scripts/guide_commands.py" run "$ROOT/docs/prirucka.md" --deb "$DEB" \
  --destroot "$DESTROOT" --prefix "$PREFIX" --work "$WORK/guide" \
  --clerk "$GUIDE_CLERK" --clerk-home "$WORK/home/$GUIDE_CLERK" || fail "the guide's administrator commands"
log "the guide's administrator commands ran"
