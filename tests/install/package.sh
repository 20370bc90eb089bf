#!/bin/sh
# Builds the Debian package of a build folder and checks its files and dependencies.
# Arguments: build folder.
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/*.deb)
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
status=0
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
for dep in libcups2 libfreetype6 libfontconfig1 libpng16-16 libjpeg62-turbo libzint \
    fonts-liberation fonts-arphic-uming fonts-arphic-ukai fonts-dejavu-core; do
    echo "$depends" | grep -q "$dep" || { echo "Depends lacks $dep: $depends" >&2; status=1; }
done
for f in ./usr/bin/quern ./usr/share/man/man1/quern.1.gz ./usr/share/man/man5/quern-layout.5.gz \
    ./usr/share/locale/en/LC_MESSAGES/quern.mo ./usr/share/bash-completion/completions/quern \
    ./usr/share/zsh/vendor-completions/_quern ./usr/share/doc/quern/examples/shipping.ini \
    ./usr/share/doc/quern/examples/product-utf8.ini ./usr/share/doc/quern/examples/logo.bmp; do
    echo "$contents" | grep -q " $f\$" || { echo "package lacks $f" >&2; status=1; }
done
exit $status
