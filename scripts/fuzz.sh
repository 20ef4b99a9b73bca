#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and runs each a few seconds on a copy of its corpus, so
# a crash found by fuzzing, or a fuzz build that no longer compiles, fails CI.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 10; build folder build-fuzz, or $FUZZ_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
dir="${FUZZ_DIR:-build-fuzz}"

if ! command -v clang++-14 >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  if apt-cache show clang-14 >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev >/dev/null
  fi
fi
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: skipped: clang-14 is not available from the package archive"
  exit 0
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DFUZZ=ON -DBUILD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
targets=(markup_fuzz store_fuzz update_unzip_fuzz ini_fuzz programs_fuzz ctl_args_fuzz hid_reply_fuzz)
cmake --build "$dir" --target "${targets[@]}"

declare -A corpus=([markup_fuzz]=fuzz/markup [store_fuzz]=fuzz/store [update_unzip_fuzz]=fuzz/update
  [ini_fuzz]=fuzz/platform [programs_fuzz]=fuzz/keys [ctl_args_fuzz]=fuzz/ctl [hid_reply_fuzz]=fuzz/link)
root="$PWD"
for target in "${targets[@]}"; do
  work="$root/$dir/fuzz-run/$target"
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp -r "${corpus[$target]}/corpus/." "$work/corpus/"
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1)
  if [ -f "${corpus[$target]}/markup.dict" ]; then options+=(-dict="$root/${corpus[$target]}/markup.dict"); fi
  echo "fuzz: $target for ${seconds}s"
  (cd "$work" && "$root/$dir/bin/$target" "${options[@]}" corpus 2>&1 | tail -n 12)
done
