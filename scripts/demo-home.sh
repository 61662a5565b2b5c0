#!/usr/bin/env bash
# Builds a home folder to try Korvane in: a few Git repositories with linked worktrees, dormant
# ones holding node_modules and dist, and a cache or two. Then: HOME=DIR make run
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
home=$1
if [ -e "$home" ] && [ -n "$(ls -A "$home" 2>/dev/null)" ]; then
  echo "$home exists and is not empty; choose a new folder." >&2
  exit 1
fi
mkdir -p "$home/Developer" "$home/.local/share" "$home/.cache/pip/http" "$home/.npm/_cacache"
home=$(cd "$home" && pwd)

git_in() { git -C "$1" -c user.name=Demo -c user.email=demo@example.invalid "${@:2}"; }

# Fills a folder with `kib` KiB of data in a few files.
fill() {
  mkdir -p "$1"
  for i in 1 2 3 4; do head -c $(( $2 * 256 )) /dev/urandom > "$1/chunk-$i.bin"; done
}

# A repository with a package manifest, one commit and ignored build output.
repository() {
  local dir=$1
  mkdir -p "$dir/src"
  printf '{"name":"%s","version":"1.0.0"}\n' "$(basename "$dir")" > "$dir/package.json"
  printf '{"name":"%s","lockfileVersion":3,"packages":{}}\n' "$(basename "$dir")" > "$dir/package-lock.json"
  printf 'node_modules/\ndist/\n.turbo/\n' > "$dir/.gitignore"
  printf 'console.log("%s");\n' "$(basename "$dir")" > "$dir/src/index.js"
  git init -q -b main "$dir"
  git_in "$dir" add -A
  git_in "$dir" commit -q -m "First commit"
}

# Sets every time stamp below a folder `days` days back, so the worktree reads as dormant.
age() { find "$1" -exec touch -h -d "$2 days ago" {} +; }

repository "$home/Developer/shop"
fill "$home/Developer/shop/node_modules/react" 6000
git_in "$home/Developer/shop" worktree add -q -b checkout-redesign ../shop-checkout
fill "$home/Developer/shop-checkout/node_modules/react" 9000
fill "$home/Developer/shop-checkout/dist" 2500
age "$home/Developer/shop-checkout" 75

repository "$home/Developer/api"
fill "$home/Developer/api/node_modules/express" 4000
git_in "$home/Developer/api" worktree add -q -b fix-auth ../api-fix-auth
fill "$home/Developer/api-fix-auth/node_modules/express" 5000
fill "$home/Developer/api-fix-auth/dist" 1200
age "$home/Developer/api-fix-auth" 40

repository "$home/Developer/blog"
fill "$home/Developer/blog/node_modules/astro" 3000
fill "$home/Developer/blog/dist" 800
age "$home/Developer/blog" 120

fill "$home/.cache/pip/http" 3000
fill "$home/.npm/_cacache" 5000
echo "Demo home ready: HOME=$home make run"
