#!/bin/sh
# Renders every man page given as groff does for man(1), with every warning on; any
# warning fails.
set -eu
status=0
for page in "$@"; do
    [ -s "$page" ] || { echo "missing or empty: $page" >&2; status=1; continue; }
    warnings=$(groff -k -Tutf8 -ww -z -t -man "$page" 2>&1) || status=1
    if [ -n "$warnings" ]; then
        echo "$page:" >&2
        echo "$warnings" >&2
        status=1
    fi
done
exit $status
