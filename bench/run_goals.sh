#!/usr/bin/env bash
# Runs the benchmarks and prints one table of their goal rows (benchmark, row,
# figure, goal, met), then exits non-zero when any goal was missed or not
# measured, or a benchmark failed. Run by hand, not by ./test.sh or CI: the
# figures need an idle machine.
#   bench/run_goals.sh [-b BUILD_FOLDER] [BENCHMARK...]
# Without names every benchmark in BUILD_FOLDER/bench runs (default: build).
# The benchmarks run on an X server of their own, for those that show a window,
# in BUILD_FOLDER/bench-goals, which keeps each one's output.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$here/../build
if [[ ${1-} == -b ]]; then
    build=$2
    shift 2
fi
build=$(cd "$build" && pwd) || exit 2

if [[ -z ${ZAVO_GOALS_ON_OWN_DISPLAY-} ]]; then
    ZAVO_GOALS_ON_OWN_DISPLAY=1 exec "$here/../tests/xvfb/run_on_own_display.sh" \
        env LIBGL_ALWAYS_SOFTWARE=1 "$0" -b "$build" "$@"
fi

# Programs in the bench folder that are no benchmarks.
not_benchmarks=" qtwindow_reference "
# Arguments a benchmark needs for its goal rows to run.
declare -A arguments=([cdt_bench]=--slow [mesh_bench]=--slow)

names=("$@")
if ((${#names[@]} == 0)); then
    for program in "$build"/bench/*; do
        name=$(basename "$program")
        [[ -f $program && -x $program && $not_benchmarks != *" $name "* ]] && names+=("$name")
    done
fi

logs=$build/bench-goals
mkdir -p "$logs" || exit 2
table=$logs/table
: >"$table"
failed=0

row() {  # benchmark, row, figure, goal, met
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" >>"$table"
}

for name in "${names[@]}"; do
    program=$build/bench/$name
    log=$logs/$name.log
    echo "== $name" >&2
    if [[ ! -x $program ]]; then
        row "$name" "(the program)" "not built" "-" "GOAL MISSED"
        failed=1
        continue
    fi
    read -r -a extra <<<"${arguments[$name]-}"
    (cd "$logs" && "$program" "${extra[@]}") >"$log" 2>"$logs/$name.err"
    status=$?
    if ((status != 0)); then
        row "$name" "(the program)" "exit status $status" "-" "GOAL MISSED"
        failed=1
    fi
    # "<row>: <figure> (goal at most|at least <goal>)  goal met|GOAL MISSED"
    # "<row>: not measured, <why>  GOAL MISSED"
    # (The console reporter may leave its colour codes in front of a line.)
    sed -E 's/\x1b\[[0-9;]*m//g' "$log" | sed -nE \
        -e 's/^(.*): not measured, (.*)  GOAL MISSED$/\1\tnot measured: \2\t-\tGOAL MISSED/p' \
        -e 's/^(.*): (.*) \(goal (at (most|least) [^)]*)\)  (goal met|GOAL MISSED)$/\1\t\2\t\3\t\5/p' |
        while IFS=$'\t' read -r label figure goal met; do
            row "$name" "$label" "$figure" "$goal" "$met"
        done
    if ! grep -qE '  (goal met|GOAL MISSED)$' "$log" && ((status == 0)); then
        row "$name" "(no goal row)" "-" "-" "-"
    fi
done

printf '\n%-24s %-90s %-24s %-18s %s\n' benchmark row figure goal met
while IFS=$'\t' read -r bench label figure goal met; do
    printf '%-24s %-90s %-24s %-18s %s\n' "$bench" "$label" "$figure" "$goal" "$met"
done <"$table"
if grep -q $'\tGOAL MISSED$' "$table"; then
    failed=1
fi
met=$(grep -c $'\tgoal met$' "$table")
missed=$(grep -c $'\tGOAL MISSED$' "$table")
echo
echo "goals: $met met, $missed missed or not measured"
exit "$failed"
