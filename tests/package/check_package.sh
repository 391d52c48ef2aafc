#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack from this build
# folder, unpacked into a scratch folder with dpkg-deb -x (nothing is
# installed into the system), its file list, its computed dependencies, the
# desktop entry (desktop-file-validate), its AppStream metainfo (appstreamcli
# validate), the icons, the man pages, and a text
# rendered with the unpacked scribeplot-render, read back against the BMP of
# the same text by netpbm.
#   check_package.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) when dpkg-deb, cpack, desktop-file-validate or appstreamcli is missing.
set -euo pipefail
build=$1
source=$2

for tool in dpkg-deb cpack desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/scribeplot-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The unpacked programs run in an environment of their own; a sanitizer
# build's options (its suppressions) go with them.
clean_env=(env -i PATH=/usr/bin:/bin)
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!name:-}" ] && clean_env+=("$name=${!name}")
done

# Build the package into the scratch folder, away from anything in the build.
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack did not build the package"; }
debs=("$scratch"/out/scribeplot_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one scribeplot_VERSION_ARCH.deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# The control file: name, architecture, and dependencies computed from the
# binaries (libpng and Qt among them) plus the font the programs need.
[ "$(dpkg-deb -f "$deb" Package)" = scribeplot ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g')
for dep in libc6 libstdc++6 libpng16-16 libfreetype6 libfontconfig1 libqt6widgets6 libqt6gui6 fonts-dejavu-core; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done

# The file list: exactly these, under /usr (and the clipboard viewer when it
# is built).
dpkg-deb -x "$deb" "$scratch/root"
(cd "$scratch/root" && find . -type f | sed 's|^\./||' | sort) >"$scratch/files"
{
  echo usr/bin/scribeplot
  echo usr/bin/scribeplot-render
  [ -n "$(find "$build" -maxdepth 2 -name scribeplot-clipview -type f -perm -u+x)" ] && echo usr/bin/scribeplot-clipview
  echo usr/share/applications/scribeplot.desktop
  echo usr/share/metainfo/org.scribeplot.Scribeplot.metainfo.xml
  for size in 16 22 24 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x${size}/apps/scribeplot.png"; done
  echo usr/share/icons/hicolor/scalable/apps/scribeplot.svg
  echo usr/share/man/man1/scribeplot-render.1.gz
  [ -n "$(find "$build" -maxdepth 2 -name scribeplot-clipview -type f -perm -u+x)" ] && echo usr/share/man/man1/scribeplot-clipview.1.gz
  echo usr/share/man/man1/scribeplot.1.gz
  echo usr/share/bash-completion/completions/scribeplot-render
  echo usr/share/zsh/vendor-completions/_scribeplot-render
  echo usr/share/fish/vendor_completions.d/scribeplot-render.fish
} | sort >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" || fail "the package's files differ from the expected list"

usr=$scratch/root/usr
# The programs find every library they link (nothing "not found").
for program in "$usr"/bin/*; do
  ldd "$program" | grep -q "not found" && { ldd "$program"; fail "$(basename "$program") misses a library"; }
  [ -x "$program" ] || fail "$(basename "$program") is not executable"
done
# The command-line tool links no Qt: it runs without a display.
ldd "$usr/bin/scribeplot-render" | grep -q libQt6 && fail "scribeplot-render links Qt"

# The desktop entry: valid, starting the packaged program with a file, for
# plain text, with the packaged icon.
desktop=$usr/share/applications/scribeplot.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
grep -qx 'Exec=scribeplot %f' "$desktop" || fail "Exec"
grep -qx 'MimeType=text/plain;' "$desktop" || fail "MimeType"
grep -Eqx 'Categories=(.*;)?Graphics;(.*;)?Utility;(.*;)?' "$desktop" || fail "Categories"
grep -qx 'Icon=scribeplot' "$desktop" || fail "Icon"

# The AppStream metainfo: valid (no warning either), naming the desktop
# entry it describes and the programs it installs.
metainfo=$usr/share/metainfo/org.scribeplot.Scribeplot.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate refuses the metainfo"
grep -q '<launchable type="desktop-id">scribeplot.desktop</launchable>' "$metainfo" || fail "metainfo launchable"
for program in scribeplot scribeplot-render; do
  grep -q "<binary>$program</binary>" "$metainfo" || fail "metainfo does not provide $program"
done

# Each PNG icon is as large as its folder says (its IHDR, read with od), RGBA.
for png in "$usr"/share/icons/hicolor/*x*/apps/scribeplot.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  want=${size%x*}
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
  height=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
  colour=$(od -An -tu1 -j25 -N1 "$png" | tr -d ' ')
  [ "$width" = "$want" ] && [ "$height" = "$want" ] || fail "$png is ${width}x${height}"
  [ "$colour" = 6 ] || fail "$png is not RGBA (colour type $colour)"
done
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/scribeplot.svg" || fail "the SVG icon"

# The man pages format without a warning, and the renderer's page names
# every option its --help lists.
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff on $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
manual=$(zcat "$usr/share/man/man1/scribeplot-render.1.gz" | groff -man -Tascii 2>/dev/null | col -b)
options=$("${clean_env[@]}" "$usr/bin/scribeplot-render" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
[ -n "$options" ] || fail "scribeplot-render --help lists no option"
for option in $options; do
  grep -q -- "$option" <<<"$manual" || fail "the man page of scribeplot-render does not mention $option"
done

# A text rendered with the unpacked tool, as PNG and as BMP: the same pixels.
printf 'Scribeplot, installed from its package.\r\nSecond line: 0123456789\r\n' >"$scratch/text.txt"
home=$scratch/home
mkdir -p "$home"
render() {
  "${clean_env[@]}" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    "$usr/bin/scribeplot-render" "$scratch/text.txt" --no-settings --dpi 150 --depth 4 \
    --text-color 0,0,160 --background 255,255,224 -o "$1"
}
render "$scratch/out.png" || fail "the unpacked scribeplot-render failed (png)"
render "$scratch/out.bmp" || fail "the unpacked scribeplot-render failed (bmp)"
if command -v pngtopnm >/dev/null && command -v bmptopnm >/dev/null; then
  pngtopnm "$scratch/out.png" >"$scratch/png.pnm" 2>/dev/null || fail "pngtopnm cannot read the PNG"
  bmptopnm "$scratch/out.bmp" >"$scratch/bmp.pnm" 2>/dev/null || fail "bmptopnm cannot read the BMP"
  cmp -s "$scratch/png.pnm" "$scratch/bmp.pnm" || fail "the PNG and the BMP differ in their pixels"
  # Not a blank page: both tones are there.
  [ "$(ppmhist -noheader "$scratch/png.pnm" | wc -l)" = 2 ] || fail "the image does not hold text and paper"
else
  echo "netpbm is not installed: the rendered files were not read back"
fi
[ "$(head -c 8 "$scratch/out.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "out.png is no PNG"

# cmake --install gives the same files under any prefix.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f | sed 's|^\./|usr/|' | sort) | diff -u "$scratch/expected" - ||
  fail "cmake --install installs other files than the package holds"
echo "package checked"
