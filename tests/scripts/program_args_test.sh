#!/usr/bin/env bash
# run.sh's command line for the program: company first, the year second
# wherever "/edit" was written, the switches last.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/program_args.sh
. "$ROOT/scripts/program_args.sh"

failed=0
# expect "RUN.SH ARGUMENTS" "PROGRAM ARGUMENTS" (words joined by |, <> an empty word)
expect() {
  local -a given=()
  [ -n "$1" ] && IFS='|' read -r -a given <<<"$1"
  program_args 46345701 "${given[@]}"
  local got
  got=$(printf '%s|' "${PROGRAM_ARGS[@]}" | sed 's/||/|<>|/g; s/|$//')
  if [ "$got" != "$2" ]; then
    echo "FAIL: ./run.sh $1 -> $got, expected $2" >&2
    failed=1
  fi
}

expect "" "46345701"
expect "2017" "46345701|2017"
expect "/edit" "46345701|<>|/edit"
expect "2017|/edit" "46345701|2017|/edit"
expect "/edit|2017" "46345701|2017|/edit"
expect "/edit|/edit" "46345701|<>|/edit|/edit"
expect "/EDIT" "46345701|/EDIT"
expect "-edit|2017" "46345701|-edit|2017"
exit "$failed"
