#!/usr/bin/env bash
# Whole runs of reelcalc-render on a 45-minute side of mixed formats, made
# at run time in a scratch folder (nothing is committed): twelve songs of
# 3:40 (pink noise with a slow tremolo, 44.1 kHz stereo), two each in FLAC,
# MP3 (LAME VBR), Ogg Vorbis, Opus, M4A (AAC) and WAV, planned as one C90
# side with a 2 s pause by the built reelcalc-list and reelcalc.
#
# It prints the wall time of decoding the twelve files with
# `ffmpeg -i FILE -f null -`, one after another and all at once on the
# machine's cores (what a plain decode costs), then of reelcalc-render
# writing the side as FLAC, as WAV, with --loudness, and with a tone,
# --peak and a lead-out, each with its peak memory (maximum resident set
# size, /usr/bin/time -v) and the processor time of its best run (user
# and system, which a busy shared machine distorts less than the wall
# time), the best of --repeat runs of each; and last
# each render's time as a ratio of the decode on all the cores, beside
# its goal (FLAC 2, WAV 1.5, --loudness 2.5; memory under 100 MB).
#
#   bench/render_bench.sh [--repeat N] [--build DIR] [--baseline OTHER/reelcalc-render]
#
# With --baseline, the same four renders are made with another build's
# reelcalc-render as well (such as one of an older commit), in the same
# run, their ratios printed beside, and each render's files (audio and
# cue sheet) and summary compared with the baseline's byte for byte; then
# this side and a side of the test fixtures are rendered once by each
# build with more options (loudness, peak, 24 bits, 48 kHz, a lead-in, a
# tone), as FLAC and as WAV, and compared so too: a change for speed
# alone leaves every byte as it was. The status is then 1 where any
# differs.
#
# Needs sox, flac, lame, vorbis-tools, opus-tools, ffmpeg and time
# (Debian packages of those names) besides the build.
set -euo pipefail
cd "$(dirname "$0")/.."

repeat=3
build=build
baseline=""
while [ $# -gt 0 ]; do
  case $1 in
    --repeat) repeat=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --baseline) baseline=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    *) echo "usage: bench/render_bench.sh [--repeat N] [--build DIR] [--baseline OTHER/reelcalc-render]" >&2; exit 2 ;;
  esac
done
bin=$(cd "$build" && pwd)
render=$bin/reelcalc-render
for program in "$bin/reelcalc" "$bin/reelcalc-list" "$render"; do
  [ -x "$program" ] || { echo "render_bench: build $program first" >&2; exit 1; }
done

fixtures=$PWD/tests/fixtures/render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== Making the side in $work"
make_song() {
  local n=$1 format=$2 seconds=220
  local wav="src-$n.wav"
  sox -n -r 44100 -c 2 -b 16 "$wav" synth "$seconds" pinknoise tremolo 0.$((n + 1)) 40 vol 0.$((3 + n % 5))
  case $format in
    flac) flac -s -5 -o "song-$n.flac" "$wav" ;;
    mp3) lame --quiet -V 2 "$wav" "song-$n.mp3" ;;
    ogg) oggenc -Q -q 5 -o "song-$n.ogg" "$wav" ;;
    opus) opusenc --quiet --bitrate 128 "$wav" "song-$n.opus" ;;
    m4a) ffmpeg -loglevel error -i "$wav" -c:a aac -b:a 192k "song-$n.m4a" ;;
    wav) cp "$wav" "song-$n.wav" ;;
  esac
  rm -f "$wav"
}
export -f make_song
formats=(flac mp3 ogg opus m4a wav flac mp3 ogg opus m4a wav)
for n in "${!formats[@]}"; do echo "$((n + 10)) ${formats[$n]}"; done |
  xargs -P "$(nproc)" -n 2 bash -c 'make_song "$0" "$1"'
songs=(song-*.*)
"$bin/reelcalc-list" --sources --tape=C90 -o list.txt "${songs[@]}"
"$bin/reelcalc" list.txt --best=1 --gap=2 --playlists=side >/dev/null
head -2 side-1.m3u8 | tail -1

# best_of LABEL COMMAND...: the best wall time (with its processor time)
# and the peak memory of --repeat runs of COMMAND; its last run's standard
# output stays in run.out.
best_of() {
  local label=$1 best="" peak=0 cpu=0
  shift
  for _ in $(seq "$repeat"); do
    /usr/bin/time -v -o time.txt "$@" >run.out 2>run.err || { cat run.err >&2; exit 1; }
    local wall kb used
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' time.txt)
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
    used=$(awk -F': ' '/(User|System) time \(seconds\)/ {s += $2} END {print s}' time.txt)
    if [ -z "$best" ] || awk "BEGIN {exit !($wall < $best)}"; then best=$wall; cpu=$used; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%-58s %8.2f s  %7.1f MB  %6.2f s cpu\n' "$label" "$best" "$(awk "BEGIN {print $peak / 1024}")" "$cpu"
  last_wall=$best
  last_mb=$(awk "BEGIN {print $peak / 1024}")
}

# ratio LABEL GOAL: the last run's time against the decode on every core.
ratios=()
ratio() {
  ratios+=("$(awk -v l="$1" -v w="$last_wall" -v p="$parallel" -v g="$2" -v m="$last_mb" \
    'BEGIN {printf "%-58s %6.2f (goal %s)  %s\n", l, w / p, g, g == "-" ? "" : (w / p <= g && m < 100) ? "met" : "NOT met"}')")
}

decode_all() { for song in "${songs[@]}"; do ffmpeg -nostdin -loglevel error -i "$song" -f null -; done; }
export -f decode_all
export songs_list="${songs[*]}"

echo "== Best of $repeat runs (wall time, peak memory of one run, processor time of the best)"
best_of "ffmpeg -i FILE -f null - (12 files in turn)" bash -c 'for song in $songs_list; do ffmpeg -nostdin -loglevel error -i "$song" -f null -; done'
best_of "ffmpeg -i FILE -f null - (12 files, $(nproc) at a time)" bash -c 'printf "%s\n" $songs_list | xargs -P "$(nproc)" -I{} ffmpeg -nostdin -loglevel error -i {} -f null -'
parallel=$last_wall
# time_render NAME.EXT LABEL GOAL [OPTION]...: the best of the renders of
# the side into NAME.EXT with OPTIONs, its ratio, and its summary in
# NAME.out; with a baseline, the baseline's too, into base/ under the same
# names, and the two compared.
differ=0
mkdir -p base
time_render() {
  local out=$1 label=$2 goal=$3
  shift 3
  best_of "reelcalc-render ${*:+$* }-o $out" "$render" "$@" -o "$out" side-1.m3u8
  ratio "$label" "$goal"
  mv run.out "${out%.*}.out"
  [ -n "$baseline" ] || return 0
  best_of "baseline: ${*:+$* }-o base/$out" "$baseline" "$@" -o "base/$out" side-1.m3u8
  ratio "$label (baseline)" -
  sed "s#^base/##" run.out >"base/${out%.*}.out"
  local file
  for file in "$out" "${out%.*}.cue" "${out%.*}.out"; do
    cmp -s "$file" "base/$file" || { echo "render_bench: $file differs from the baseline's" >&2; differ=1; }
  done
}
time_render flac.flac "FLAC" 2
time_render side.wav "WAV" 1.5
time_render loudness.flac "FLAC with --loudness=-16" 2.5 --loudness=-16
time_render tone.flac "FLAC with --tone=30 --peak=-1 --lead-out=5" 2.5 --tone=30 --peak=-1 --lead-out=5
echo "== Each render's time over the decode on all $(nproc) cores"
printf '%s\n' "${ratios[@]}"
cat flac.out
ls -l flac.flac side.wav | awk '{printf "%s %d bytes\n", $NF, $5}'
[ -n "$baseline" ] || exit 0

# The same side and a side of the test fixtures (every format, a CUE
# track, a song past full scale), once each with more options, against
# the baseline: the parts a change for speed may move (pieces, true peaks
# in pieces, a gain found late) under every rate, size and gain.
echo "== Each render's files, summary and status against the baseline's, byte for byte"
mkdir fixtures
(cd fixtures && cp "$fixtures"/tones/* "$fixtures"/cue/* "$fixtures"/hot/* "$fixtures"/channels/* \
  "$fixtures"/surround/* . &&
  "$bin/reelcalc-list" --sources --min=0:01 --max=2:00 -o list.txt ./*.wav ./*.flac ./*.ogg \
    ./*.opus ./*.mp3 ./*.m4a ./*.oga side.cue &&
  "$bin/reelcalc" list.txt --best=1 --gap=1 --playlists=side >/dev/null)
same_bytes() {
  local folder=$1 out=$2 build
  shift 2
  for build in new base; do
    local program=$render
    [ "$build" = base ] && program=$baseline
    rm -rf "$folder/$build" && mkdir "$folder/$build"
    status=0
    (cd "$folder" && "$program" "$@" -o "$build/$out" side-1.m3u8 >"$build/out" 2>"$build/err") || status=$?
    echo "$status" >>"$folder/$build/out"
    sed -i "s#$build/##g" "$folder/$build/out" "$folder/$build/err"
  done
  if diff -r "$folder/new" "$folder/base" >/dev/null; then
    echo "same: $folder ${*:+$* }-o $out"
  else
    echo "render_bench: $folder ${*:+$* }-o $out differs from the baseline's" >&2
    differ=1
  fi
}
for options in "" "--loudness=-16" "--peak=-1" "--loudness=-20 --peak=-3" "--bits=24 --loudness=-16" \
  "--rate=48000 --peak=-2" "--lead-in=1 --loudness=-23" "--tone=3 --peak=-1 --lead-out=2"; do
  for out in s.flac s.wav; do
    # shellcheck disable=SC2086
    same_bytes . "$out" $options
    # shellcheck disable=SC2086
    same_bytes fixtures "$out" $options
  done
done
[ "$differ" = 0 ] && echo "== Every render's files and summary the same as the baseline's, byte for byte"
exit "$differ"
