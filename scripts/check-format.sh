#!/usr/bin/env bash
# Lists the C++ sources that clang-format-14 would change under .clang-format and fails if any.
# Fix them with: clang-format-14 -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "check-format: $format is not installed (scripts/install-deps.sh installs it)" >&2; exit 2; }

folders=(model engine processor editor wrappers tests bench)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- "${folders[@]}" | grep -E '\.(cpp|h)$' | grep -v '^tests/fuzz/corpus/' || true)
else
    mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -not -path 'tests/fuzz/corpus/*' 2>/dev/null | sort)
fi

unformatted=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format (run $format -i on them):"
    printf '    %s\n' "${unformatted[@]}"
    exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
