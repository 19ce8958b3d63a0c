#!/usr/bin/env bash
# Makes the game's seven sounds with sox: two short looping tunes and five interface
# effects, 22050 Hz mono 16-bit WAV, into assets/sounds/ (or the folder given).
#
#   scripts/make-sounds.sh [OUTPUT_DIR]
#
# The WAV files are committed, so building the game needs no sox; run this again only to
# change a sound. Needs: sox (scripts/install-deps.sh --test installs it).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/assets/sounds}"
command -v sox >/dev/null || { echo "make-sounds: sox is not installed (apt-get install sox)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fmt=(-r 22050 -c 1 -b 16)
n=0

# tone FILE SECONDS WAVE FREQ GAIN_DB: one note with a soft attack and release, so notes
# join (and tunes loop) without clicks.
tone() {
  local file=$1 len=$2 wave=$3 freq=$4 gain=$5
  local fadeout
  fadeout=$(awk -v l="$len" 'BEGIN { printf "%.3f", l * 0.35 }')
  sox -n "${fmt[@]}" "$file" synth "$len" "$wave" "$freq" fade q 0.008 "$len" "$fadeout" gain "$gain"
}

rest() { sox -n "${fmt[@]}" "$1" trim 0 "$2"; }

# melody OUT WAVE SECONDS GAIN NOTE...: a line of notes of equal length ("-" is a rest).
melody() {
  local outfile=$1 wave=$2 len=$3 gain=$4
  shift 4
  local parts=()
  for note in "$@"; do
    n=$((n + 1))
    local f="$work/p$n.wav"
    if [ "$note" = "-" ]; then rest "$f" "$len"; else tone "$f" "$len" "$wave" "$note" "$gain"; fi
    parts+=("$f")
  done
  sox "${parts[@]}" "$outfile"
}

# --- music -------------------------------------------------------------------------------
# home: an unhurried pentatonic tune over a held fifth, 4.8 s, for the main screen.
melody "$work/home-melody.wav" pluck 0.4 -9 \
  D4 E4 G4 A4 G4 E4 D4 - A3 D4 E4 -
melody "$work/home-drone.wav" sine 2.4 -20 D3 A2
sox -m "$work/home-melody.wav" "$work/home-drone.wav" "${fmt[@]}" "$out/home.wav" norm -3

# fight: a driving minor bass line with a drum beat, 3.2 s, for battles.
melody "$work/fight-bass.wav" square 0.2 -16 \
  A2 A2 C3 A2 G2 A2 E3 D3 A2 A2 C3 A2 G2 E2 G2 A2
drum() {
  n=$((n + 1))
  sox -n "${fmt[@]}" "$work/d$n.wav" synth 0.06 brownnoise fade q 0.002 0.06 0.05 gain -4 pad 0 0.14
  echo "$work/d$n.wav"
}
beats=()
for _ in {1..16}; do beats+=("$(drum)"); done
sox "${beats[@]}" "$work/fight-drums.wav"
melody "$work/fight-lead.wav" sawtooth 0.4 -22 A4 - C5 B4 A4 - E4 G4
sox -m "$work/fight-bass.wav" "$work/fight-drums.wav" "$work/fight-lead.wav" "${fmt[@]}" "$out/fight.wav" norm -3

# --- effects -------------------------------------------------------------------------------
# click: a short wooden tick.
sox -n "${fmt[@]}" "$out/click.wav" synth 0.045 sine 1500 fade q 0.002 0.045 0.04 gain -6
# error: two low buzzing steps down.
melody "$work/error.wav" square 0.12 -12 196 147
sox "$work/error.wav" "$out/error.wav" norm -4
# equip: a bright metallic ding.
sox -n "${fmt[@]}" "$out/equip.wav" synth 0.35 pluck E6 fade q 0.002 0.35 0.3 norm -4
# levelup: a rising arpeggio.
melody "$work/levelup.wav" pluck 0.09 -6 C5 E5 G5 C6 E6
sox "$work/levelup.wav" "$out/levelup.wav" norm -3
# change: a quick upward shimmer.
sox -n "${fmt[@]}" "$out/change.wav" synth 0.25 sine 700-2400 tremolo 24 60 fade q 0.005 0.25 0.12 norm -5

for s in home fight click error equip levelup change; do
  printf '%-8s %6s bytes  %s s\n' "$s" "$(stat -c %s "$out/$s.wav")" "$(soxi -D "$out/$s.wav")"
done
