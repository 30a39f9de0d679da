#!/usr/bin/env bash
# `make run` builds what the window needs and nothing of the test suite: the targets its
# build line names, and everything they are made from, hold no test, benchmark or fuzz source.
# Usage: run-builds-the-app-only.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2

build_line=$(make --no-print-directory -n -C "$source_dir" run BUILD_DIR="$build_dir" | grep -E '^cmake --build ' || true)
[[ -n "$build_line" ]] || { echo "make run builds nothing before it starts the app" >&2; exit 1; }
targets=$(sed -n 's/.*--target \(.*\)$/\1/p' <<<"$build_line")
[[ -n "$targets" ]] || { echo "make run builds every target: $build_line" >&2; exit 1; }
grep -qw tidewell <<<"$targets" || { echo "make run does not build the app: $build_line" >&2; exit 1; }

# shellcheck disable=SC2086 # the targets are words
inputs=$(ninja -C "$build_dir" -t inputs $targets)
grep -q 'src/app/' <<<"$inputs" || { echo "ninja lists no app sources for: $targets" >&2; exit 1; }
# Sources are named from the checkout, built files from the build folder: either way the
# suite's own folders come first once the checkout's prefix is gone.
extra=$(sed "s|^$source_dir/||" <<<"$inputs" | grep -E '^(tests|bench|fuzz)/' | head -n 5 || true)
[[ -z "$extra" ]] || { printf 'make run also builds:\n%s\n' "$extra" >&2; exit 1; }
echo "make run builds: $targets"
