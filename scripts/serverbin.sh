# Sourced by db.sh and cluster.sh: finds Debian's server and client
# programs, which live in /usr/sbin (not on a user's PATH) or /usr/bin.
#
#   find_binary <name>...   prints the first that exists; dies otherwise

find_binary() {
  local b
  for b in "$@"; do
    if command -v "$b" >/dev/null 2>&1; then
      command -v "$b"
      return
    fi
    if [ -x "/usr/sbin/$b" ]; then
      echo "/usr/sbin/$b"
      return
    fi
  done
  die "none of $* found (run scripts/deps.sh)"
}
