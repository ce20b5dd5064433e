#!/usr/bin/env bash
# The benchmarks still build and run: each one, as briefly as it can, in a
# build of its own under WORK_ROOT, and every figure of the table comes out
# measured. How fast anything is is not judged here (that is `make bench`).
# Without Google Benchmark the test says so and passes.
set -uo pipefail
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
: "${WORK_ROOT:=${TMPDIR:-/tmp}/mirdlek-e2e}"
build=$WORK_ROOT/bench_smoke/build
trap 'rm -rf "$WORK_ROOT/bench_smoke"' EXIT
trap 'exit 143' TERM INT HUP

fail() {
  echo "FAIL bench_smoke: $*"
  exit 1
}

found=
for config in /usr/lib/*/cmake/benchmark/benchmarkConfig.cmake /usr/lib/cmake/benchmark/benchmarkConfig.cmake \
  /usr/local/lib*/cmake/benchmark/benchmarkConfig.cmake; do
  [[ -e $config ]] && found=$config
done
if [[ -z $found ]]; then
  echo "SKIP bench_smoke: Google Benchmark is not installed (Debian: libbenchmark-dev)"
  exit 0
fi

targets=()
for source in "$SOURCE_DIR"/bench/*_bench.cpp; do targets+=("$(basename "$source" .cpp)"); done
[[ ${#targets[@]} -gt 0 ]] || fail "no benchmark in $SOURCE_DIR/bench"

# Unoptimised: it builds fastest, and only the running is checked.
mkdir -p "$build"
cmake -S "$SOURCE_DIR" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMIRDLEK_TESTS=OFF \
  -DMIRDLEK_BENCH=ON >"$build/../configure.txt" 2>&1 || fail "configure: $(tail -5 "$build/../configure.txt")"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >"$build/../build.txt" 2>&1 ||
  fail "build: $(grep -m5 -E 'error|Error' "$build/../build.txt")"

# The terminal figures run the program built beside the benchmarks, not $MIRDLEK.
output=$(env -u MIRDLEK MIRDLEK_BENCH_QUICK=1 "$SOURCE_DIR/scripts/run-bench" "$build" --benchmark_min_time=0.01 2>&1) ||
  fail "run-bench: $output"
echo "$output"

rows=$(grep -c '^| [A-Za-z]' <<<"$output")
# The header row is one of them: there is at least one figure per benchmark.
[[ $rows -gt ${#targets[@]} ]] || fail "the table has too few rows"
if grep -q 'skipped: not run' <<<"$output"; then fail "a benchmark did not produce its figure"; fi
echo "PASS bench_smoke"
