#!/usr/bin/env bash
# Runs the README's recipes for rendering on many machines as they stand: the
# ranges through GNU parallel and through the Slurm array's script (run once for
# each task of the array), each joined by ffmpeg with the soundtrack, once with
# the document's sound file and once with the sound of a small render. Every
# joined movie must show the frames of one `zavo -r -f mp4` run of the sample,
# within the encoders' loss, and carry its sound.
# Usage: render_farm_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
. "$source/tests/packaging/readme_blocks.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
readme=$source/README.md

fail() { echo "FAIL: $*" >&2; exit 1; }

# The recipes call zavo by name in the folder that holds the sample.
mkdir "$scratch/bin" "$scratch/work"
ln -s "$build/app/zavo" "$scratch/bin/zavo"
export PATH=$scratch/bin:$PATH
cp "$source"/resources/samples/{sample.zavoproj,sample.wav,tree.png} "$scratch/work"
cd "$scratch/work"

parallel_recipe=$(readme_block "$readme" "These commands were run on one machine with GNU")
sound_recipe=$(readme_block "$readme" "whose sound track")
slurm_script=$(readme_block "$readme" "With Slurm, a job array")
for recipe in parallel_recipe sound_recipe slurm_script; do
  [[ -n ${!recipe} ]] || fail "the README shows no $recipe"
done

zavo -r sample.zavoproj -q -f mp4 -o single.mp4
frames_of() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
expected_frames=$(frames_of single.mp4)

# The lowest PSNR of any frame of MOVIE against the single run, and its sound.
check_movie() {
  local movie=$1 what=$2
  [[ $(frames_of "$movie") == "$expected_frames" ]] || fail "$what: $(frames_of "$movie") frames, not $expected_frames"
  local psnr
  psnr=$(ffmpeg -hide_banner -i "$movie" -i single.mp4 -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
         sed -n 's/.*PSNR .* min:\([0-9.inf]*\).*/\1/p')
  [[ -n $psnr ]] || fail "$what: ffmpeg measured no PSNR"
  python3 -c "import sys; sys.exit(0 if float('$psnr') >= 40 else 1)" \
    || fail "$what: a frame is $psnr dB from the single run's"
  ffprobe -v error -select_streams a:0 -show_entries stream=codec_type -of csv=p=0 "$movie" | grep -qx audio \
    || fail "$what: the movie has no sound"
  echo "$what: lowest frame PSNR $psnr dB"
}

# What the commands print goes to a log, shown when one of them fails.
run() { bash -euo pipefail -c "$1" </dev/null >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "a recipe failed"; }; }

run "$parallel_recipe"
check_movie sample.mp4 "frames from parallel, the sound file"
# The second recipe is the other way to the same movie.
rm sample.mp4
run "$sound_recipe"
check_movie sample.mp4 "frames from parallel, the sound of a small render"

# sbatch --array=0-3 render.sh runs the script once per task, with its number.
rm -rf frames sample.mp4
mkdir frames
printf '%s\n' "$slurm_script" > render.sh
for task in 0 1 2 3; do
  SLURM_ARRAY_TASK_ID=$task sh render.sh
done
run "$(printf '%s\n' "$parallel_recipe" | sed -n '/^ffmpeg/,$p')"
check_movie sample.mp4 "frames from the Slurm array"
echo "render farm test passed"
