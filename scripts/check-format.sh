#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the repository's .clang-format style.
# Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format >/dev/null 2>&1 || {
  echo "check-format.sh: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 1
}
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "check-format.sh: files above are not formatted; run:" >&2
  echo "  git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  exit 1
fi
echo "check-format.sh: every C++ file is formatted"
