#!/bin/sh
# Rebuilds the editor bundles the browser tests load (tests/browser/site/app/editors/) from the
# npm packages pinned in package.json, with the pinned esbuild, and copies each package's
# licence beside them. Needs the npm registry; the tests themselves need no network.
#   tests/browser/editors/build.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../site/app/editors"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/package.json" "$here/package-lock.json" "$here/cm5.js" "$here/cm6.js" "$here/pm.js" "$work/"
cd "$work"
# The lock file pins every package bundled, the editors' own dependencies included.
npm ci --no-audit --no-fund --silent
mkdir -p "$out"
for name in cm5 cm6 pm; do
  ./node_modules/.bin/esbuild "$name.js" --bundle --minify --format=iife --global-name="editor_$name" \
    --target=chrome102 --legal-comments=none --loader:.css=text --outfile="$out/$name.js"
done
# CodeMirror 5's stylesheet is needed for its layout: a separate file.
cp node_modules/codemirror/lib/codemirror.css "$out/cm5.css"
: > "$out/LICENSES.txt"
for pkg in codemirror @codemirror/state @codemirror/view @codemirror/commands style-mod w3c-keyname crelt \
           prosemirror-state prosemirror-view prosemirror-model prosemirror-schema-basic prosemirror-history \
           prosemirror-keymap prosemirror-commands prosemirror-transform orderedmap rope-sequence; do
  dir="node_modules/$pkg"
  [ -d "$dir" ] || continue
  version=$(node -p "require('./$dir/package.json').version")
  printf '==== %s %s ====\n' "$pkg" "$version" >> "$out/LICENSES.txt"
  cat "$dir/LICENSE" >> "$out/LICENSES.txt"
  printf '\n' >> "$out/LICENSES.txt"
done
