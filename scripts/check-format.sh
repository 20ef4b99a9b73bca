#!/usr/bin/env bash
# Fails when any C or C++ source differs from .clang-format; scripts/format.sh fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' '*.cc' | xargs -r clang-format --dry-run --Werror
