# shellcheck shell=bash
# The demo program's command line, from run.sh's own arguments: the company
# number first, then the other arguments in their order, the "/edit"
# switches last. The program takes its first two arguments for company and
# year wherever a switch stands, so a switch written before the year (or
# alone) would become the year; with switches and no year the year is
# passed empty, which the program reads as the current year.
#
#   program_args ICO [ARG...]    sets the array PROGRAM_ARGS
program_args() {
  local ico=$1 a
  shift
  local positional=() switches=()
  for a in "$@"; do
    if [ "$a" = /edit ]; then switches+=("$a"); else positional+=("$a"); fi
  done
  if [ ${#switches[@]} -gt 0 ] && [ ${#positional[@]} -eq 0 ]; then
    positional=("")
  fi
  # shellcheck disable=SC2034 # read by the caller
  PROGRAM_ARGS=("$ico" "${positional[@]}" "${switches[@]}")
}
