#!/bin/sh
# The program loads the libraries of the print queues, SNMP, the decoder, the web server, the
# host fonts, the image files and the service's databases only for the runs that need them:
# neither `quern --version` nor a job of resident fonts written to a file loads any of them; a
# TrueType text loads the fonts' module and a dump the modes' module. Arguments: the program.
set -eu
quern=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Printer]\r\nWidth=60\r\nHeight=30\r\n[V1]\r\nHorizontal=5\r\nVertical=5\r\nFontWidth=4\r\nFontHeight=4\r\nText=1,10\r\n' >"$work/plain.ini"
printf '[Printer]\r\nWidth=60\r\nHeight=30\r\n[T1]\r\nHorizontal=5\r\nVertical=5\r\nFONTNAME=arial\r\nFONTSIZE=12\r\nTEXT=1,10\r\n' >"$work/truetype.ini"
printf 'A000000001\r\n' >"$work/data.txt"
status=0
# The objects the loader opens for a run, one name a line.
loaded() {
    LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*\[0\];  *needed by.*/\1/p; s/.*file=\([^ ]*\) .*\[0\];  *dynamically loaded by.*/\1/p' | sort -u
}
for run in "--version" "-o $work/out.prn $work/plain.ini $work/data.txt"; do
    # shellcheck disable=SC2086
    libraries=$(loaded "$quern" $run)
    [ -n "$libraries" ] || { echo "no loader output for: quern $run" >&2; exit 1; }
    for heavy in libcups libZXing libcpp-httplib libssl libgnutls libfontconfig libfreetype libzint \
        libnetsnmp libjpeg libpng libsqlite3 libpq quern-; do
        if echo "$libraries" | grep -q "$heavy"; then
            echo "quern $run loads $heavy:" >&2
            echo "$libraries" >&2
            status=1
        fi
    done
done
libraries=$(loaded "$quern" -o "$work/out.prn" "$work/truetype.ini" "$work/data.txt")
echo "$libraries" | grep -q "quern-fonts.so" || { echo "a TrueType job loads no fonts module" >&2; status=1; }
echo "$libraries" | grep -q "libcups" && { echo "a TrueType job loads libcups" >&2; status=1; }
libraries=$(loaded "$quern" --dump "$work/plain.ini" "$work/data.txt")
echo "$libraries" | grep -q "quern-modes.so" || { echo "a dump loads no modes module" >&2; status=1; }
# The program without its modules still prints resident fonts, and says which module a
# TrueType text needs (Q211) rather than failing silently.
mkdir "$work/alone"
cp "$quern" "$work/alone/quern"
"$work/alone/quern" -o "$work/out.prn" "$work/plain.ini" "$work/data.txt" ||
    { echo "the program alone cannot print resident fonts" >&2; status=1; }
rc=0
"$work/alone/quern" -o "$work/out.prn" "$work/truetype.ini" "$work/data.txt" 2>"$work/err" || rc=$?
if [ "$rc" -ne 1 ] || ! grep -q "無法載入程式模組 .*quern-fonts.so" "$work/err"; then
    echo "the program alone: status $rc, $(cat "$work/err")" >&2
    status=1
fi
exit $status
