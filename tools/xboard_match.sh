#!/bin/sh
# Plays a match of the engine against fairymax under xboard, headless, and prints the score.
# usage: tools/xboard_match.sh ENGINE GAMES BASE INCREMENT [DIR]
#   ENGINE     path of the built engine (build/brenik)
#   GAMES      number of games, colours alternating
#   BASE       xboard time control, minutes[:seconds] (0:10 is ten seconds a game)
#   INCREMENT  seconds added per move (0.1)
#   DIR        where the PGN, the xboard log and the engine's logs go (default: a new temp dir)
set -e
[ $# -ge 4 ] || { sed -n '3,8p' "$0"; exit 2; }
engine=$(realpath "$1"); games=$2; base=$3; inc=$4
dir=${5:-$(mktemp -d /tmp/brenik_match.XXXXXX)}
mkdir -p "$dir/engine" "$dir/opponent"
xboard=$(command -v xboard || echo /usr/games/xboard)
opponent=$(command -v fairymax || echo /usr/games/fairymax)
HOME=$dir xvfb-run -a "$xboard" -fcp "$engine xboard" -fd "$dir/engine" -firstScoreAbs true \
  -scp "$opponent" -sd "$dir/opponent" -tc "$base" -inc "$inc" -mm -mg "$games" \
  -matchPause 500 -saveGameFile "$dir/match.pgn" -autoCallFlag true -noGUI -xexit -saveSettingsOnExit false \
  -debug -nameOfDebugFile "$dir/xboard.debug" >"$dir/xboard.out" 2>&1 || true
grep -a "final score" "$dir/xboard.out" || true
grep -a '^\[Result\|^\[White\|^\[Black' "$dir/match.pgn" | paste - - - | sed 's/\[White "\([^"]*\)"\]\t\[Black "\([^"]*\)"\]\t\[Result "\([^"]*\)"\]/\1 - \2: \3/'
echo "games and logs in $dir"
