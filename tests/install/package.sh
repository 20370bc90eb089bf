#!/bin/sh
# Builds the Debian package of a build folder and checks its files and dependencies; with
# --lintian, that lintian finds no error in it instead (exit 77, a skipped test, when lintian
# is not installed). Arguments: build folder [--lintian].
set -eu
build=$1
if [ "${2:-}" = --lintian ] && ! command -v lintian >/dev/null 2>&1; then
    echo "package.sh: lintian is not installed (scripts/install-deps installs it); skipped" >&2
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The package is made of the build as it is: installed (stripped, as the package's own install
# strips) into a staging folder that cpack then packs. Left to install the project itself,
# cpack would first build whatever is out of date in the build folder, relinking the program
# and its modules under the tests that run them at the same time.
cmake --install "$build" --prefix "$out/stage" --strip >"$out/install.log" 2>&1 ||
    { cat "$out/install.log" >&2; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" -D CPACK_INSTALL_CMAKE_PROJECTS= \
    -D "CPACK_INSTALLED_DIRECTORIES=$out/stage;/usr" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/*.deb)
if [ "${2:-}" = --lintian ]; then
    # Errors fail the test; warnings and notes are not looked at.
    rc=0
    lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || rc=$?
    if grep -q '^E: ' "$out/lintian.log"; then
        echo "lintian finds errors in the package:" >&2
        grep '^E: ' "$out/lintian.log" >&2
        exit 1
    fi
    # 1 is lintian's status for errors, which the lines above show; anything else is lintian
    # failing to run, which is no pass either.
    if [ "$rc" -ne 0 ]; then
        cat "$out/lintian.log" >&2
        exit 1
    fi
    exit 0
fi
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
status=0
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
for dep in libcups2 libfreetype6 libfontconfig1 zlib1g libjpeg62-turbo libzint \
    fonts-liberation fonts-arphic-uming fonts-arphic-ukai fonts-dejavu-core; do
    echo "$depends" | grep -q "$dep" || { echo "Depends lacks $dep: $depends" >&2; status=1; }
done
for f in ./usr/bin/quern ./usr/share/man/man1/quern.1.gz ./usr/share/man/man5/quern-layout.5.gz \
    ./usr/share/locale/en/LC_MESSAGES/quern.mo ./usr/share/bash-completion/completions/quern \
    ./usr/share/zsh/vendor-completions/_quern ./usr/share/doc/quern/examples/shipping.ini \
    ./usr/share/doc/quern/examples/product-utf8.ini ./usr/share/doc/quern/examples/logo.bmp \
    ./usr/share/doc/quern/copyright ./usr/share/doc/quern/changelog.gz \
    ./usr/share/man/man8/quern-serve.8.gz ./usr/share/doc/quern/examples/quern.service; do
    echo "$contents" | grep -q " $f\$" || { echo "package lacks $f" >&2; status=1; }
done
for module in cups fonts images modes snmp; do
    echo "$contents" | grep -q " ./usr/lib/.*quern/quern-$module.so\$" ||
        { echo "package lacks the module quern-$module.so" >&2; status=1; }
done

exit $status
