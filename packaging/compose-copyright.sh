#!/usr/bin/env bash
# The package's copyright file: Korvane's own stanza, then the typeface's and the icons' licences as
# npm delivered them, in the machine-readable form Debian reads.
#   compose-copyright.sh <copyright.in> <licence folder> <output>
set -euo pipefail
template=$1 licences=$2 output=$3

stanza() { # <files> <licence file> <licence name>
  local copyright
  copyright=$(grep -m1 -i '^copyright' "$2" | tr -d '\r' | sed -E 's/^[Cc]opyright( \(c\))? *//; s/, with Reserved Font Name.*//')
  printf '\nFiles: %s\nCopyright: %s\nLicense: %s\n' "$1" "$copyright" "$3"
  tr -d '\r' < "$2" | sed -E 's/[[:space:]]+$//; s/^$/./; s/^/ /'
}

{
  cat "$template"
  stanza 'usr/share/korvane/Fonts/*' "$licences/Lexend.txt" OFL-1.1
  stanza 'usr/share/korvane/Icons/*' "$licences/Phosphor.txt" MIT
} > "$output.tmp"
mv "$output.tmp" "$output"
