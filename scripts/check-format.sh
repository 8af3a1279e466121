#!/usr/bin/env bash
# Fails when a C++ file under src/ or tests/ differs from what clang-format
# (the repository's .clang-format) makes of it, and shows where.
set -u
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror
