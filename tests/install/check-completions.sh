#!/bin/sh
# Every long option of `quern --help` is offered by the bash and the zsh completion.
# Arguments: quern binary, completions folder.
set -eu
quern=$1
dir=$2
status=0
options=$("$quern" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "no options in --help" >&2; exit 1; }
for option in $options; do
    for file in "$dir/quern.bash" "$dir/_quern"; do
        if ! grep -q -- "$option\\b" "$file"; then
            echo "$file: $option missing" >&2
            status=1
        fi
    done
done
bash -n "$dir/quern.bash" || status=1
exit $status
