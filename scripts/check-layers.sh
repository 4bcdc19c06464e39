#!/usr/bin/env bash
# Fails when a product folder includes a header of a folder above it. The product is a stack,
#   saverhost -> app -> config -> glwindow -> scene
# and each folder may include only its own headers and those of the folders to its right.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=(saverhost app config glwindow scene)

status=0
for i in "${!layers[@]}"; do
  [ "$i" -eq 0 ] && continue
  folder=${layers[$i]}
  above=$(IFS='|'; echo "${layers[*]:0:$i}")
  while IFS= read -r hit; do
    echo "$hit: $folder/ may not include from a folder above it ($above)"
    status=1
  done < <(find "$root/$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.rc' \) \
             -exec grep -EnH "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" {} +)
done
[ $status -eq 0 ] && echo "every folder includes only itself and the folders below it"
exit $status
