#!/usr/bin/env bash
# Checks every tracked C++ file against the project's .clang-format; with --fix, rewrites them.
# `make format` and `make format-check` both come here, so they format the same files the
# same way (one clang-format version: another formats differently).
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if [[ ${1:-} == --fix ]]; then
    mode=(-i)
else
    mode=(--dry-run -Werror)
fi
if ! git ls-files -z '*.cpp' '*.h' |
    xargs -0 -r -n 64 -P "$(nproc)" "$CLANG_FORMAT" --style=file "${mode[@]}"; then
    echo "check-format: the files above differ from .clang-format; make format rewrites them" >&2
    exit 1
fi
