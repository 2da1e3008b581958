#!/bin/sh
# The Windows build's tests under wine, for CTest:
#   start PREFIX WINE      make a private prefix, served by one persistent wineserver
#   stop PREFIX WINE       stop that server and remove the prefix
#   run WINE PROGRAM ...   run a Windows program
#   each WINE PROGRAM SHARD SHARDS
#                          run every SHARDS-th test of a Windows GoogleTest program, from test
#                          SHARD on, each in a process of its own (the tests share globals)
#   native PROGRAM ...     run a native test program that drives the Windows engine
# Without wine (or the native program) a test exits 77, which CTest counts as skipped; when CI
# is set it fails instead, so that a CI run cannot pass without them.
mode=$1
shift
skip() {
  if [ -n "$CI" ]; then
    echo "$1: the Windows test fails (CI is set)"
    exit 1
  fi
  echo "$1: the Windows test is skipped"
  exit 77
}
server() { "$(dirname "$1")/wineserver" "$2"; }
listening() {
  for socket in "${TMPDIR:-/tmp}"/wine-*/"$1"/socket "/tmp/.wine-$(id -u)/$1/socket"; do
    [ -S "$socket" ] && return 0
  done
  return 1
}
case $mode in
start)
  rm -rf "$1"
  [ -x "$2" ] || { echo "wine is not installed: the Windows tests will be skipped"; exit 0; }
  mkdir -p "$1"
  export WINEPREFIX="$1"
  # Started apart from every test, so that no test's pipes stay open in a wine helper process;
  # it is up once its socket (in a folder named after the prefix's device and inode) exists.
  server "$2" -p </dev/null >/dev/null 2>&1 &
  id=server-$(stat -c '%D' "$1")-$(printf %x "$(stat -c %i "$1")")
  tries=0
  until listening "$id" || [ $tries -ge 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  "$2" wineboot -i </dev/null >"$1.log" 2>&1
  [ -d "$1/drive_c/windows" ] || { echo "wine could not make its prefix:"; cat "$1.log"; exit 1; }
  rm -f "$1.log"
  ;;
stop)
  if [ -x "$2" ]; then WINEPREFIX="$1" server "$2" -k </dev/null >/dev/null 2>&1; fi
  rm -rf "$1"
  ;;
run)
  [ -x "$1" ] || skip "wine is not installed"
  exec "$@"
  ;;
each)
  [ -x "$1" ] || skip "wine is not installed"
  wine=$1 program=$2 shard=$3 shards=$4
  names=$("$wine" "$program" --gtest_list_tests | tr -d '\r' |
    awk -v shard="$shard" -v shards="$shards" '
      /^[^ ]/ { suite = $1; next }
      { if (n++ % shards == shard) print suite $1 }')
  count=0 failed=""
  for name in $names; do
    count=$((count + 1))
    # On a loaded machine wine now and then ends a process before the program ran: such a run
    # printed nothing of the test and is tried again, twice at the most.
    tries=1
    while ! output=$("$wine" "$program" --gtest_filter="$name" 2>&1); do
      case $output in
      *"[ RUN "*) started=1 ;;
      *) started=0 ;;
      esac
      if [ $started = 1 ] || [ $tries -ge 3 ]; then
        failed="$failed $name"
        printf '%s\n' "$output"
        break
      fi
      tries=$((tries + 1))
      echo "$name: the program ended before the test ran; running it again"
    done
    printf '%s\n' "$output" | tr -d '\r' |
      awk '/: Skipped$/ { getline reason } /^\[  SKIPPED \] .* \(/ { print "skipped " $4 ": " reason }'
  done
  echo "$count tests run${failed:+, failed:$failed}"
  [ -z "$failed" ]
  ;;
native)
  [ -x "$BRENIK_TEST_LAUNCHER" ] || skip "wine is not installed"
  [ -x "$1" ] || skip "the native tests $1 are not built"
  exec "$@"
  ;;
esac
