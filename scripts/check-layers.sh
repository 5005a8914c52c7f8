#!/usr/bin/env bash
# Checks that no folder includes a folder above it. The program's folders
# build on each other in this order, lowest first:
#
#   common < win32 < snapshot < copy < shell
#
# common/ is pure code (text, formatting, plain types), win32/ our thin layer
# over the Win32 API, and copy/ uses snapshot/ (never the other way). A file,
# its folder's tests included, may include files of its own folder and of the
# folders below it. The other folders (resources/, snaptools/, bench/, e2e/)
# have no place in the order and are not checked.
#
# Usage: check-layers.sh [source folder]   (default: this script's checkout)
# Prints each include that goes upward and fails when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(common win32 snapshot copy shell)  # lowest first
declare -A rank
for i in "${!folders[@]}"; do rank[${folders[$i]}]=$i; done

# Known exceptions: files (patterns) that may include upward for now.
exceptions=(
)

is_exception() {
    local file=$1 pattern
    for pattern in "${exceptions[@]}"; do
        # shellcheck disable=SC2053  # the pattern is meant as a pattern
        [[ $file == $pattern ]] && return 0
    done
    return 1
}

# Sets `top` to the folder of the program that an include names, as the
# compiler finds the file: beside the including file first, then below the
# source folder. Empty for a file at the top.
resolve_include() {
    local file=$1 name=$2 path part
    local -a parts kept=()
    if [ -e "${file%/*}/$name" ]; then path=${file%/*}/$name; else path=$name; fi
    IFS=/ read -ra parts <<< "$path"
    for part in "${parts[@]}"; do
        case $part in
            '' | .) ;;
            ..) [ ${#kept[@]} -eq 0 ] || unset 'kept[-1]' ;;
            *) kept+=("$part") ;;
        esac
    done
    top=
    [ ${#kept[@]} -lt 2 ] || top=${kept[0]}
}

failures=0
checked=0
for folder in "${folders[@]}"; do
    [ -d "$folder" ] || { echo "check-layers: no folder $folder/ in $(pwd)" >&2; exit 2; }
    while IFS= read -r -d '' file; do
        checked=$((checked + 1))
        is_exception "$file" && continue
        line=0
        while IFS= read -r text || [ -n "$text" ]; do
            line=$((line + 1))
            [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
            name=${BASH_REMATCH[1]}
            resolve_include "$file" "$name"
            [ -n "$top" ] && [ -n "${rank[$top]:-}" ] || continue
            if [ "${rank[$top]}" -gt "${rank[$folder]}" ]; then
                echo "$file:$line: $folder/ includes $name, from $top/ above it"
                failures=$((failures + 1))
            fi
        done < "$file"
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.rc' \) -print0)
done

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) going upward (order: common < win32 < snapshot < copy < shell)"
    exit 1
fi
echo "check-layers: $checked files, no include going upward"
