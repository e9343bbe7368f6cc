#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster on loopback for the tests and
# the benchmarks.
#
#   scripts/cluster.sh start <dir>          start all three nodes (set up on first use)
#   scripts/cluster.sh stop <dir>           stop all nodes
#   scripts/cluster.sh stop-node <dir> N    stop node N (1-3) cleanly
#   scripts/cluster.sh kill-node <dir> N    end node N at once (SIGKILL)
#   scripts/cluster.sh start-node <dir> N   start node N again; it rejoins
#   scripts/cluster.sh status <dir>         exit 0 when all three answer
#   scripts/cluster.sh wipe <dir>           stop and delete <dir>
#
# Each node N lives in <dir>/nodeN: its data directory, socket, pid file and
# log, with its own SQL port, group port, incremental transfer port and
# state-transfer (rsync) port, all on 127.0.0.1. <dir>/env is a
# shell-sourceable file: VARNOK05_CLUSTER_HOSTS ("127.0.0.1:p1,...", the
# form of IP= in varnok05.ini), the ports one by one, user, password and
# database. Node 1 starts a new cluster, loads db/schema.sql and the test
# account (varnok/kredit05, all rights); nodes 2 and 3 join it and receive
# everything by rsync state transfer.
#
# As root the nodes run as the `mysql` user: the rsync daemon of the state
# transfer drops its rights otherwise and cannot write the data directory.
# Debian's mariadbd and libgalera_smm.so (galera-4) are used directly with
# --no-defaults, so neither a system-wide server nor /etc/mysql is touched.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DB_NAME=varnok_ram
DB_USER=varnok
DB_PASSWORD=kredit05
START_TIMEOUT=${VARNOK05_DB_START_TIMEOUT:-90}
STOP_TIMEOUT=${VARNOK05_DB_STOP_TIMEOUT:-60}
NODES=(1 2 3)

die() {
  echo "cluster.sh: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 start|stop|status|wipe <dir> | stop-node|kill-node|start-node <dir> N" >&2
  exit 2
}

[ $# -ge 2 ] || usage
CMD=$1
mkdir -p "$2"
DIR=$(cd "$2" && pwd)
NODE_ARG=${3:-}

if [ "$(id -u)" -eq 0 ]; then
  RUN_AS=mysql
  id mysql >/dev/null 2>&1 || die "user mysql missing (install mariadb-server)"
else
  RUN_AS=$(id -un)
fi
OS_USER=$(id -un)

# shellcheck source=scripts/serverbin.sh
. "$ROOT/scripts/serverbin.sh"

provider() {
  local p
  for p in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so \
    /usr/lib/x86_64-linux-gnu/galera/libgalera_smm.so; do
    [ -f "$p" ] && { echo "$p"; return; }
  done
  die "libgalera_smm.so not found (install galera-4)"
}

# The nodes' directories: in <dir>, unless the user the nodes run as cannot
# reach it (a checkout under root's home); then in a directory of their own
# under /tmp, named in <dir>/nodes-root.
nodes_root() {
  if [ ! -f "$DIR/nodes-root" ]; then
    local r=$DIR
    if [ "$RUN_AS" != "$OS_USER" ] && ! runuser -u "$RUN_AS" -- test -x "$DIR"; then
      r=$(mktemp -d "${TMPDIR:-/tmp}/varnok05-cluster.XXXXXX")
      chmod 755 "$r"
      chown "$RUN_AS" "$r"
    fi
    echo "$r" >"$DIR/nodes-root"
  fi
  cat "$DIR/nodes-root"
}
node_dir() { echo "$(nodes_root)/node$1"; }
# Short socket paths: the limit of a Unix socket address is about 100 bytes.
socket_of() {
  local n=$1 f
  f=$(node_dir "$n")/socket-path
  if [ ! -f "$f" ]; then
    local s
    s=$(node_dir "$n")/mysqld.sock
    if [ "${#s}" -gt 100 ]; then
      s=$(mktemp -d "${TMPDIR:-/tmp}/varnok05-node.XXXXXX")/mysqld.sock
      chmod 755 "$(dirname "$s")"
      [ "$RUN_AS" = "$OS_USER" ] || chown "$RUN_AS" "$(dirname "$s")"
    fi
    echo "$s" >"$f"
  fi
  cat "$f"
}

client() {
  local n=$1
  shift
  "$(find_binary mariadb mysql)" --no-defaults --protocol=socket --socket="$(socket_of "$n")" \
    --user="$OS_USER" --default-character-set=utf8mb4 "$@"
}

answers() {
  "$(find_binary mariadb-admin mysqladmin)" --no-defaults --protocol=socket \
    --socket="$(socket_of "$1")" --user="$OS_USER" --connect-timeout=2 ping >/dev/null 2>&1
}

# Synced and ready for statements: a joining node answers pings before.
ready() {
  local s
  s=$(client "$1" -N -B -e "show status like 'wsrep_local_state_comment'" 2>/dev/null) || return 1
  [[ $s == *Synced* ]]
}

free_ports() {
  python3 - "$1" <<'EOF'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
print(" ".join(str(s.getsockname()[1]) for s in held))
EOF
}

# Ports, once per directory: SQL, group, incremental transfer, rsync for
# each node, in <dir>/ports as "n sql group ist sst" lines.
ports() {
  if [ ! -f "$DIR/ports" ]; then
    local p
    read -r -a p <<<"$(free_ports 12)"
    {
      for n in "${NODES[@]}"; do
        local i=$(((n - 1) * 4))
        echo "$n ${p[i]} ${p[i + 1]} ${p[i + 2]} ${p[i + 3]}"
      done
    } >"$DIR/ports"
  fi
  cat "$DIR/ports"
}
port_of() { # node, field (1 sql, 2 group, 3 ist, 4 sst)
  ports | awk -v n="$1" -v f="$2" '$1 == n { print $(f + 1) }'
}

pid_of() {
  local f pid
  f=$(node_dir "$1")/node.pid
  [ -f "$f" ] || return 1
  pid=$(cat "$f" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$(node_dir "$1")/data" ||
    return 1
  echo "$pid"
}

options() {
  local n=$1 d
  d=$(node_dir "$n")
  local gcomm=() m
  for m in "${NODES[@]}"; do gcomm+=("127.0.0.1:$(port_of "$m" 2)"); done
  local list
  list=$(IFS=,; echo "${gcomm[*]}")
  printf '%s\n' --no-defaults "--datadir=$d/data" "--socket=$(socket_of "$n")" \
    "--user=$RUN_AS" --skip-name-resolve --bind-address=127.0.0.1 "--port=$(port_of "$n" 1)" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_czech_ci \
    --innodb-buffer-pool-size=64M --innodb-log-file-size=16M --skip-log-bin \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON "--wsrep-provider=$(provider)" "--wsrep-cluster-name=varnok05-test" \
    "--wsrep-cluster-address=gcomm://$list" "--wsrep-node-name=node$n" \
    "--wsrep-node-address=127.0.0.1:$(port_of "$n" 2)" \
    "--wsrep-provider-options=base_port=$(port_of "$n" 2);ist.recv_addr=127.0.0.1:$(port_of "$n" 3);gcache.size=32M;gmcast.listen_addr=tcp://127.0.0.1:$(port_of "$n" 2);evs.suspect_timeout=PT3S;evs.inactive_timeout=PT6S;evs.install_timeout=PT6S" \
    --wsrep-sst-method=rsync "--wsrep-sst-receive-address=127.0.0.1:$(port_of "$n" 4)" \
    "--pid-file=$d/mariadbd.pid" "--log-error=$d/server.log"
}

initialise() {
  local n=$1 d
  d=$(node_dir "$n")
  rm -rf "$d/data"
  mkdir -p "$d/data"
  [ "$RUN_AS" = "$OS_USER" ] || chown -R "$RUN_AS" "$d"
  if [ "$n" -ne 1 ]; then
    return # a joiner receives its data by state transfer
  fi
  if ! "$(find_binary mariadb-install-db mysql_install_db)" --no-defaults "--datadir=$d/data" \
    "--user=$RUN_AS" --auth-root-authentication-method=socket --auth-root-socket-user="$OS_USER" \
    --skip-test-db >"$d/install.log" 2>&1; then
    tail -n 30 "$d/install.log" >&2
    die "mariadb-install-db failed (log: $d/install.log)"
  fi
}

launch() {
  local n=$1 bootstrap=${2:-} d opts
  d=$(node_dir "$n")
  mapfile -t opts < <(options "$n")
  [ -z "$bootstrap" ] || opts+=(--wsrep-new-cluster)
  [ -z "$bootstrap" ] || set_safe_to_bootstrap "$n"
  rm -f "$d/mariadbd.pid" "$d/node.pid"
  setsid "$(find_binary mariadbd mysqld)" "${opts[@]}" </dev/null >>"$d/server.log" 2>&1 &
  local pid=$! waited=0
  # Known at once, so that a stop finds a node that is still joining (the
  # server writes its own pid file only once it has joined).
  echo "$pid" >"$d/node.pid"
  until answers "$n" && ready "$n"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -n 30 "$d/server.log" >&2
      die "node $n did not start (log: $d/server.log)"
    fi
    if [ "$waited" -ge $((START_TIMEOUT * 5)) ]; then
      kill -TERM "$pid" 2>/dev/null || true
      tail -n 30 "$d/server.log" >&2
      die "node $n was not ready within ${START_TIMEOUT}s"
    fi
    sleep 0.2
    waited=$((waited + 1))
  done
}

# The node that starts a new cluster must be marked safe for it; after a
# full stop the last node to leave is, but any node has all rows here.
set_safe_to_bootstrap() {
  local g
  g=$(node_dir "$1")/data/grastate.dat
  [ -f "$g" ] && sed -i 's/^safe_to_bootstrap: 0/safe_to_bootstrap: 1/' "$g"
  return 0
}

setup_database() {
  client 1 <<EOF
CREATE DATABASE IF NOT EXISTS $DB_NAME CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci;
CREATE USER IF NOT EXISTS '$DB_USER'@'localhost' IDENTIFIED BY '$DB_PASSWORD';
CREATE USER IF NOT EXISTS '$DB_USER'@'127.0.0.1' IDENTIFIED BY '$DB_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$DB_USER'@'localhost';
GRANT ALL PRIVILEGES ON *.* TO '$DB_USER'@'127.0.0.1';
EOF
  client 1 "$DB_NAME" <"$ROOT/db/schema.sql" || die "loading db/schema.sql failed"
}

write_env() {
  local hosts=() n
  for n in "${NODES[@]}"; do hosts+=("127.0.0.1:$(port_of "$n" 1)"); done
  {
    echo "# Connection settings of the cluster in this directory (scripts/cluster.sh)."
    printf 'VARNOK05_CLUSTER_HOSTS=%s\n' "$(IFS=,; echo "${hosts[*]}")"
    for n in "${NODES[@]}"; do
      printf 'VARNOK05_CLUSTER_PORT%s=%q\n' "$n" "$(port_of "$n" 1)"
      printf 'VARNOK05_CLUSTER_SOCKET%s=%q\n' "$n" "$(socket_of "$n")"
    done
    printf 'VARNOK05_CLUSTER_USER=%q\n' "$DB_USER"
    printf 'VARNOK05_CLUSTER_PASSWORD=%q\n' "$DB_PASSWORD"
    printf 'VARNOK05_CLUSTER_DATABASE=%q\n' "$DB_NAME"
  } >"$DIR/env.tmp"
  mv "$DIR/env.tmp" "$DIR/env"
}

start_node() {
  local n=$1
  if pid_of "$n" >/dev/null && answers "$n"; then
    return
  fi
  [ -d "$(node_dir "$n")/data/mysql" ] || [ "$n" -ne 1 ] || initialise "$n"
  [ -d "$(node_dir "$n")/data" ] || initialise "$n"
  # Someone else may be running: join when any other node answers.
  local m others=0
  for m in "${NODES[@]}"; do
    [ "$m" = "$n" ] && continue
    pid_of "$m" >/dev/null && answers "$m" && others=1
  done
  if [ "$others" -eq 1 ]; then
    launch "$n"
  else
    launch "$n" bootstrap
  fi
}

stop_node() {
  local n=$1 signal=${2:-TERM} pid waited=0
  pid=$(pid_of "$n") || { rm -f "$(node_dir "$n")/node.pid"; return 0; }
  kill "-$signal" "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge $((STOP_TIMEOUT * 5)) ]; then
      echo "cluster.sh: node $n did not stop within ${STOP_TIMEOUT}s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
    sleep 0.2
    waited=$((waited + 1))
  done
  rm -f "$(node_dir "$n")/node.pid"
}

start() {
  local started=$SECONDS fresh=0
  if [ ! -f "$DIR/.varnok05-ready" ]; then
    for n in "${NODES[@]}"; do rm -rf "$(node_dir "$n")"; done
    rm -f "$DIR/ports"
    fresh=1
  fi
  for n in "${NODES[@]}"; do mkdir -p "$(node_dir "$n")"; done
  [ "$RUN_AS" = "$OS_USER" ] || chown "$RUN_AS" "$DIR" "$(nodes_root)" "$(nodes_root)"/node*
  ports >/dev/null
  start_node 1
  if [ "$fresh" -eq 1 ]; then
    setup_database
  fi
  start_node 2
  start_node 3
  touch "$DIR/.varnok05-ready"
  write_env
  echo "cluster.sh: cluster in $DIR ready in $((SECONDS - started)) s: $(. "$DIR/env"; echo "$VARNOK05_CLUSTER_HOSTS")" >&2
}

stop() {
  # The last node to leave keeps the newest state: stop 3, 2, then 1.
  local n
  for n in 3 2 1; do stop_node "$n"; done
}

node_number() {
  [[ $NODE_ARG =~ ^[123]$ ]] || usage
  echo "$NODE_ARG"
}

case $CMD in
  start) start ;;
  stop) stop ;;
  stop-node) stop_node "$(node_number)" ;;
  kill-node) stop_node "$(node_number)" KILL ;;
  start-node) start_node "$(node_number)" ;;
  status)
    for n in "${NODES[@]}"; do answers "$n" && ready "$n" || exit 1; done
    ;;
  wipe)
    stop
    for n in "${NODES[@]}"; do
      [ -f "$(node_dir "$n")/socket-path" ] || continue
      s=$(cat "$(node_dir "$n")/socket-path")
      case $s in "$DIR"/*) ;; *) rm -rf "$(dirname "$s")" ;; esac
    done
    root=$(nodes_root)
    [ "$root" = "$DIR" ] || rm -rf "$root"
    rm -rf "$DIR"
    ;;
  *) usage ;;
esac
