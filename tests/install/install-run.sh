#!/bin/sh
# Installs the build into a temporary prefix and prints the installed examples with the
# installed binary. Arguments: build folder.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quern share/man/man1/quern.1.gz share/man/man5/quern-layout.5.gz \
    share/locale/en/LC_MESSAGES/quern.mo share/bash-completion/completions/quern \
    share/zsh/vendor-completions/_quern share/doc/quern/examples/README.md \
    share/doc/quern/examples/logo.bmp; do
    [ -s "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
for module in cups fonts images modes snmp; do
    ls "$prefix"/lib*/quern/quern-$module.so "$prefix"/lib/*/quern/quern-$module.so 2>/dev/null |
        grep -q . || { echo "not installed: the module quern-$module.so" >&2; exit 1; }
done
# The installed program finds its modules: a dump opens quern-modes.
printf '[Printer]\r\nWidth=60\r\nHeight=30\r\n' >"$prefix/empty.ini"
printf 'A\r\n' >"$prefix/one.txt"
"$prefix/bin/quern" --dump "$prefix/empty.ini" "$prefix/one.txt" | grep -q "^end of job" ||
    { echo "the installed program cannot dump" >&2; exit 1; }
man -l "$prefix/share/man/man1/quern.1.gz" >/dev/null
msgunfmt "$prefix/share/locale/en/LC_MESSAGES/quern.mo" >/dev/null

cd "$prefix/share/doc/quern/examples"
"$prefix/bin/quern" -q -o "$prefix/shipping.prn" ./shipping.ini ./shipping.txt
"$prefix/bin/quern" -q --codepage UTF-8 -o "$prefix/product.prn" \
    --preview "$prefix/product-preview" ./product-utf8.ini ./product-utf8.txt
for job in shipping product; do
    # A job holds at least one label frame: ESC A ... ESC Z.
    grep -q "$(printf '\033Z')" "$prefix/$job.prn" || { echo "$job: no label in the job" >&2; exit 1; }
done
# The logo is found beside the layout and printed as a graphic.
grep -q "$(printf '\033GB')" "$prefix/shipping.prn" || { echo "shipping: no logo" >&2; exit 1; }
[ -s "$prefix/product-preview/label-00003.png" ] || { echo "product: no preview" >&2; exit 1; }

# The runs of the other modules work from the install too: the check with its verification
# and its pictures, a job file's preview (quern-modes), and a printer's status over IPP
# (quern-cups) and SNMP (quern-snmp), which find no printer here but load their module.
rc=0
"$prefix/bin/quern" -q --check --verify --preview "$prefix/checked" ./shipping.ini ./shipping.txt \
    >"$prefix/check.out" || rc=$?
[ "$rc" -eq 0 ] || [ "$rc" -eq 3 ] || { echo "the installed check: status $rc" >&2; exit 1; }
ls "$prefix/checked"/*.png >/dev/null 2>&1 || { echo "the installed check drew nothing" >&2; exit 1; }
"$prefix/bin/quern" --preview-job "$prefix/shipping.prn" "$prefix/job-preview"
ls "$prefix/job-preview"/*.png >/dev/null 2>&1 ||
    { echo "the installed job preview drew nothing" >&2; exit 1; }
for dest in ipp://127.0.0.1:9/ipp/print socket://127.0.0.1:9; do
    "$prefix/bin/quern" --status "$dest" --timeout 1 2>"$prefix/status.err" || true
    # A module that cannot be loaded is named by its file.
    if grep -q 'quern-[a-z]*[.]so' "$prefix/status.err"; then
        echo "the installed program cannot ask $dest:" >&2
        cat "$prefix/status.err" >&2
        exit 1
    fi
done
