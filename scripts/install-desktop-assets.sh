#!/usr/bin/env bash
# Installs the typeface and icon packages from npm and copies what the application
# uses into its resource folder. Run by the build when the package lists change.
#   install-desktop-assets.sh <assets folder> <npm work folder> <resource folder> <stamp file>
set -euo pipefail
assets=$1 work=$2 resources=$3 stamp=$4

mkdir -p "$work"
cp "$assets/package.json" "$assets/package-lock.json" "$work/"
(cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

lexend="$work/node_modules/@expo-google-fonts/lexend"
phosphor="$work/node_modules/@phosphor-icons/core/assets"

rm -rf "$resources/Fonts" "$resources/Icons" "$resources/Licenses"
mkdir -p "$resources/Fonts" "$resources/Icons" "$resources/Licenses"
# Their licences travel with them into the package's copyright file.
cp "$lexend/LICENSE_FONT" "$resources/Licenses/Lexend.txt"
cp "$work/node_modules/@phosphor-icons/core/LICENSE" "$resources/Licenses/Phosphor.txt"
for face in 400Regular 500Medium 600SemiBold 700Bold; do
  cp "$lexend/$face/Lexend_$face.ttf" "$resources/Fonts/"
done

while IFS=$'\t' read -r symbol icon; do
  [[ -z $symbol || $symbol == \#* ]] && continue
  if [[ $symbol == *.fill ]]; then source="$phosphor/fill/$icon-fill.svg"; else source="$phosphor/regular/$icon.svg"; fi
  if [[ ! -f $source ]]; then
    echo "symbols.tsv: no Phosphor icon \"$icon\" for \"$symbol\"" >&2
    exit 1
  fi
  cp "$source" "$resources/Icons/$symbol.svg"
done < "$assets/symbols.tsv"

touch "$stamp"
