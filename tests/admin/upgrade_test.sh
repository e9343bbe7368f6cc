#!/usr/bin/env bash
# The administrator's SQL on databases that hold an office's rows:
# db/admin/upgrade.sql run twice on legacy-shaped databases (MyISAM tables
# in cp1250 without keys, one of them with an application entered twice)
# and db/admin/create.sql loaded over them. Every row must stay as it was
# (a data dump compared before and after), the engines and indexes must be
# what the program needs, and the duplicates must be listed instead of the
# unique key being forced.
#
#   tests/admin/upgrade_test.sh
#
# Runs as the server's root through the socket of the test server
# (VARNOK05_TEST_SOCKET, exported by test.sh); exit status 0 when all holds.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${VARNOK05_TEST_SOCKET:?no test server (run ./test.sh)}"
WORK=$(mktemp -d)
DATABASES=()
FAILED=0

sql() {
  mariadb --no-defaults --protocol=socket --socket="$VARNOK05_TEST_SOCKET" --user=root \
    --default-character-set=utf8mb4 --batch "$@"
}

cleanup() {
  local db
  for db in "${DATABASES[@]}"; do
    sql -e "drop database if exists $db" || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "upgrade_test: FAIL: $*" >&2
  FAILED=1
}

# The rows of the four tables, as INSERT statements in key order. Only the
# rows: the dump's look into information_schema for triggers has crashed
# this server version (signal 11 freeing an internal temporary table) and
# taken the shared test server down with it.
dump() {
  mariadb-dump --no-defaults --protocol=socket --socket="$VARNOK05_TEST_SOCKET" --user=root \
    --default-character-set=utf8mb4 --no-create-info --skip-triggers --no-tablespaces \
    --skip-extended-insert --order-by-primary \
    --skip-comments --compact "$1" zadost_kredit adresar adresarbor dealertopc
}

# The program's tables as an older installation has them: MyISAM, cp1250,
# no key besides the primary ones, no change history and no last changes.
legacy_schema() {
  sed -e '/^-- The change history/,/^) ENGINE/d' -e '/^-- The last change/,/^) ENGINE/d' \
    -e 's/ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_czech_ci/ENGINE=MyISAM DEFAULT CHARSET=cp1250/' \
    -e '/UNIQUE KEY/d' -e '/KEY zadost_kredit_rok/d' -e 's/^  PRIMARY KEY (id),$/  PRIMARY KEY (id)/' \
    "$ROOT/db/schema.sql"
}

# A table's definition as the server shows it, without its name's database
# and the counter: definition <database> [<table>] (the history by default).
definition() {
  sql --skip-column-names --raw "$1" -e "show create table ${2:-zadost_kredit_historie}" |
    cut -f2- | sed -e 's/ AUTO_INCREMENT=[0-9]*//'
}

# The applications whose last change is not their newest history entry's
# (time, account, machine), or that have one without any entry.
last_change_differences() {
  sql --skip-column-names "$1" -e "select count(*) from (select n.zadost_id from (select zadost_id,
    max(id) as id from zadost_kredit_historie group by zadost_id) n join zadost_kredit_historie h on
    h.id = n.id left join zadost_kredit_posledni_zmena p on p.zadost_id = n.zadost_id where not
    (p.kdy <=> h.kdy and p.ucet <=> h.ucet and p.pocitac <=> h.pocitac) union all select p.zadost_id
    from zadost_kredit_posledni_zmena p where not exists (select 1 from zadost_kredit_historie h
    where h.zadost_id = p.zadost_id)) d"
}

# legacy_database <name> <extra SQL>: a legacy database with the demo rows.
legacy_database() {
  DATABASES+=("$1")
  sql -e "drop database if exists $1; create database $1 character set cp1250"
  legacy_schema | sql "$1"
  sql "$1" <"$ROOT/db/demo.sql"
  [ -z "$2" ] || sql "$1" -e "$2"
}

indexes() {
  sql --skip-column-names "$1" -e "select index_name, non_unique, group_concat(column_name order by seq_in_index)
    from information_schema.statistics where table_schema = '$1' and table_name = 'zadost_kredit'
    group by index_name, non_unique order by index_name"
}

engines() {
  sql --skip-column-names "$1" -e "select group_concat(distinct engine) from information_schema.tables
    where table_schema = '$1' and table_name in ('zadost_kredit', 'adresar', 'adresarbor', 'dealertopc')"
}

# check_upgrade <database> <expected key line> <duplicates expected: 1/0>
check_upgrade() {
  local db=$1 key=$2 duplicates=$3
  dump "$db" >"$WORK/$db.before"
  [ "$(wc -l <"$WORK/$db.before")" -gt 20 ] || fail "$db: the fixture holds no rows"
  sql "$db" <"$ROOT/db/admin/upgrade.sql" >"$WORK/$db.first" || fail "$db: the first upgrade failed"
  sql "$db" <"$ROOT/db/admin/upgrade.sql" >"$WORK/$db.second" || fail "$db: the second upgrade failed"
  dump "$db" >"$WORK/$db.after"
  cmp -s "$WORK/$db.before" "$WORK/$db.after" ||
    fail "$db: rows changed by the upgrade: $(diff "$WORK/$db.before" "$WORK/$db.after" | head -n 5)"

  [ "$(engines "$db")" = InnoDB ] || fail "$db: engines after the upgrade: $(engines "$db")"
  indexes "$db" >"$WORK/$db.indexes"
  grep -qP '^zadost_kredit_rok\t1\trok$' "$WORK/$db.indexes" || fail "$db: no index on rok: $(cat "$WORK/$db.indexes")"
  grep -qP "^$key\$" "$WORK/$db.indexes" || fail "$db: no '$key': $(cat "$WORK/$db.indexes")"
  for table in zadost_kredit adresar adresarbor dealertopc; do
    grep -qxF "$table: převedena na InnoDB" "$WORK/$db.first" || fail "$db: the first run did not convert $table"
    grep -qxF "$table: beze změny" "$WORK/$db.second" || fail "$db: the second run touched $table"
  done
  grep -qxF "zadost_kredit: index na rok už je" "$WORK/$db.second" || fail "$db: the second run added an index on rok"
  # The change history: created by the first run, as create.sql creates it,
  # and kept with its entries by the second.
  grep -qxF "zadost_kredit_historie: vytvořena (historie změn)" "$WORK/$db.first" ||
    fail "$db: the first run did not create the history: $(cat "$WORK/$db.first")"
  grep -qxF "zadost_kredit_historie: beze změny" "$WORK/$db.second" || fail "$db: the second run touched the history"
  definition "$db" >"$WORK/$db.history"
  cmp -s "$WORK/$db.history" "$WORK/created.history" ||
    fail "$db: the upgrade's history table differs from create.sql's: $(diff "$WORK/created.history" "$WORK/$db.history")"
  # The last changes: created (empty, as the history is) by the first run,
  # left by the second, as create.sql creates them.
  grep -qxF "zadost_kredit_posledni_zmena: vytvořena, naplněna z historie (žádostí: 0)" "$WORK/$db.first" ||
    fail "$db: the first run did not create the last changes: $(cat "$WORK/$db.first")"
  grep -qxF "zadost_kredit_posledni_zmena: beze změny" "$WORK/$db.second" || fail "$db: the second run touched the last changes"
  definition "$db" zadost_kredit_posledni_zmena >"$WORK/$db.last_change"
  cmp -s "$WORK/$db.last_change" "$WORK/created.last_change" ||
    fail "$db: the upgrade's last changes differ from create.sql's: $(diff "$WORK/created.last_change" "$WORK/$db.last_change")"
  # An entry written meanwhile by a copy of the program that did not know
  # the last changes: the next run brings them up to date.
  sql "$db" -e "insert into zadost_kredit_historie (zadost_id, kdy, ucet, pocitac, druh, sloupec, stara, nova)
    values (1, now(3), 'jana', 'pc1', 'ulozeni', 'zadost', NULL, '5')"
  sql "$db" <"$ROOT/db/admin/upgrade.sql" >"$WORK/$db.third" || fail "$db: the third upgrade failed"
  [ "$(sql --skip-column-names "$db" -e "select count(*) from zadost_kredit_historie")" = 1 ] ||
    fail "$db: an upgrade lost a history entry"
  grep -qxF "zadost_kredit_posledni_zmena: doplněna z historie" "$WORK/$db.third" ||
    fail "$db: the third run did not bring the last changes up to date: $(cat "$WORK/$db.third")"
  [ "$(sql --skip-column-names "$db" -e "select concat_ws('/', zadost_id, ucet, pocitac) from zadost_kredit_posledni_zmena")" = 1/jana/pc1 ] ||
    fail "$db: last changes after the third run: $(sql "$db" -e "select * from zadost_kredit_posledni_zmena")"
  [ "$(last_change_differences "$db")" = 0 ] || fail "$db: the last changes differ from the history"

  if [ "$duplicates" = 1 ]; then
    # Both runs list the application entered twice, with both ids.
    local ids
    ids=$(sql --skip-column-names "$db" -e "select group_concat(id order by id) from zadost_kredit
      where ico = '46345701' and rok = 2017")
    for run in first second; do
      grep -qP "^46345701\t2017\t2\t$ids\$" "$WORK/$db.$run" ||
        fail "$db: the $run run does not list the duplicate ($ids): $(cat "$WORK/$db.$run")"
      grep -q 'jedinečný klíč (ico, rok) NEPŘIDÁN' "$WORK/$db.$run" || fail "$db: the $run run does not say the key is missing"
    done
    if grep -P '^\S+\t0\t' "$WORK/$db.indexes" | grep -qv '^PRIMARY'; then
      fail "$db: a unique key despite the duplicates"
    fi
  else
    grep -q 'přidán jedinečný klíč' "$WORK/$db.first" || fail "$db: the first run did not add the unique key"
    grep -qxF 'zadost_kredit: jedinečný klíč (ico, rok) už je' "$WORK/$db.second" || fail "$db: the second run added a key again"
  fi

  # The create script over a database with rows changes nothing either.
  sql "$db" <"$ROOT/db/admin/create.sql" || fail "$db: create.sql failed"
  dump "$db" >"$WORK/$db.created"
  cmp -s "$WORK/$db.before" "$WORK/$db.created" || fail "$db: create.sql changed rows"
}

# The history table as a new database gets it from create.sql.
db=vt_create_history_$$
DATABASES+=("$db")
sql -e "create database $db character set utf8mb4 collate utf8mb4_czech_ci"
sql "$db" <"$ROOT/db/admin/create.sql"
definition "$db" >"$WORK/created.history"
grep -q 'KEY `zadost_kredit_historie_zadost` (`zadost_id`,`id`)' "$WORK/created.history" ||
  fail "create.sql: the history has no index by application: $(cat "$WORK/created.history")"
grep -q 'ENGINE=InnoDB' "$WORK/created.history" || fail "create.sql: the history is not InnoDB"
definition "$db" zadost_kredit_posledni_zmena >"$WORK/created.last_change"
grep -q 'PRIMARY KEY (`zadost_id`)' "$WORK/created.last_change" ||
  fail "create.sql: the last changes are not keyed by application: $(cat "$WORK/created.last_change")"
grep -q 'ENGINE=InnoDB' "$WORK/created.last_change" || fail "create.sql: the last changes are not InnoDB"

# An office upgraded before the last changes came: a history with entries
# of several applications and clerks, no last changes. The upgrade fills
# them with each application's newest entry, and changes nothing else.
db=vt_upgrade_history_$$
legacy_database "$db" ""
sql "$db" <"$ROOT/db/admin/upgrade.sql" >/dev/null || fail "$db: the upgrade failed"
sql "$db" -e "drop table zadost_kredit_posledni_zmena;
  insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, druh, sloupec, stara, nova)
    select z.id, z.ico, z.rok, '2026-01-01' + interval (z.id * 3 + s.seq) minute,
      elt(s.seq, 'jana', 'petr', 'eva'), concat('pc', s.seq), 'ulozeni', 'zadost', s.seq, s.seq + 1
    from zadost_kredit z join seq_1_to_3 s where z.id % 2 = 0"
applications=$(sql --skip-column-names "$db" -e "select count(distinct zadost_id) from zadost_kredit_historie")
[ "$applications" -gt 1 ] || fail "$db: the fixture has no history"
dump "$db" >"$WORK/$db.before"
sql "$db" -e "select * from zadost_kredit_historie order by id" >"$WORK/$db.history_before"
sql "$db" <"$ROOT/db/admin/upgrade.sql" >"$WORK/$db.filled" || fail "$db: the upgrade over the history failed"
grep -qxF "zadost_kredit_posledni_zmena: vytvořena, naplněna z historie (žádostí: $applications)" "$WORK/$db.filled" ||
  fail "$db: the upgrade over the history says: $(cat "$WORK/$db.filled")"
grep -qxF "zadost_kredit_historie: beze změny" "$WORK/$db.filled" || fail "$db: the upgrade touched the history"
[ "$(last_change_differences "$db")" = 0 ] || fail "$db: the filled last changes differ from the history"
[ "$(sql --skip-column-names "$db" -e "select count(*) from zadost_kredit_posledni_zmena where ucet = 'eva' and pocitac = 'pc3'")" = "$applications" ] ||
  fail "$db: the last changes are not the newest entries: $(sql "$db" -e "select * from zadost_kredit_posledni_zmena")"
dump "$db" | cmp -s "$WORK/$db.before" - || fail "$db: the upgrade over the history changed rows"
sql "$db" -e "select * from zadost_kredit_historie order by id" | cmp -s "$WORK/$db.history_before" - ||
  fail "$db: the upgrade changed history entries"
sql "$db" <"$ROOT/db/admin/upgrade.sql" >"$WORK/$db.again" || fail "$db: the upgrade's second run failed"
grep -qxF "zadost_kredit_posledni_zmena: beze změny" "$WORK/$db.again" || fail "$db: the second run changed the last changes"

legacy_database vt_upgrade_dup_$$ \
  "insert into zadost_kredit (ico, rok, nazevpodni, zadost) values ('46345701', 2017, 'Žádost podruhé', 5)"
check_upgrade vt_upgrade_dup_$$ 'zadost_kredit_ico_rok\t1\tico,rok' 1

# Merged after the first run: the unique key replaces the interim plain
# index, and the indexes are those of a new database.
db=vt_upgrade_dup_$$
sql "$db" <"$ROOT/db/admin/upgrade.sql" >/dev/null || fail "$db: upgrade failed"
sql "$db" -e "delete from zadost_kredit where ico = '46345701' and rok = 2017 and nazevpodni = 'Žádost podruhé'"
sql "$db" <"$ROOT/db/admin/upgrade.sql" >"$WORK/$db.merged" || fail "$db: the upgrade after merging failed"
grep -qxF 'zadost_kredit: přidán jedinečný klíč zadost_kredit_ico_rok (ico, rok) místo prozatímního indexu' "$WORK/$db.merged" ||
  fail "$db: the run after merging says: $(cat "$WORK/$db.merged")"
printf 'PRIMARY\t0\tid\nzadost_kredit_ico_rok\t0\tico,rok\nzadost_kredit_rok\t1\trok\n' >"$WORK/new.indexes"
indexes "$db" | diff -u "$WORK/new.indexes" - >&2 || fail "$db: indexes after merging differ from a new database's"

legacy_database vt_upgrade_ok_$$ ""
check_upgrade vt_upgrade_ok_$$ 'zadost_kredit_ico_rok\t0\tico,rok' 0

# A plain index of the unique key's name is kept; the key gets another name.
legacy_database vt_upgrade_named_$$ "alter table zadost_kredit add index zadost_kredit_ico_rok (ico)"
check_upgrade vt_upgrade_named_$$ 'zadost_kredit_ico_rok_v05\t0\tico,rok' 0

# An empty database gets the tables from create.sql, and loading it again
# keeps a row.
db=vt_create_$$
DATABASES+=("$db")
sql -e "create database $db character set utf8mb4 collate utf8mb4_czech_ci"
sql "$db" <"$ROOT/db/admin/create.sql"
sql "$db" -e "insert into adresar (ico, nazevpodni) values ('1', 'Firma')"
sql "$db" <"$ROOT/db/admin/create.sql"
[ "$(sql --skip-column-names "$db" -e "select nazevpodni from adresar")" = Firma ] || fail "create.sql twice lost a row"
[ "$(engines "$db")" = InnoDB ] || fail "create.sql: engines $(engines "$db")"
# Only the interim index of upgrade.sql is ever dropped.
grep -w 'DROP' "$ROOT/db/admin/"*.sql | grep -v 'DROP INDEX `zadost_kredit_ico_rok`' | grep -q . &&
  fail "an administrator's script drops something"

[ "$FAILED" = 0 ] || exit 1
echo "upgrade_test: all checks passed"
