#!/bin/sh
# Installs with apt-get those Debian packages of the given lists that are
# not installed yet; nothing when all are. Needs root (or sudo) for that.
#   tools/installPackages.sh tools/packages/demo.txt [tools/packages/tests.txt ...]
set -eu
missing=""
for list in "$@"; do
  for package in $(sed 's/#.*//' "$list"); do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
done
[ -z "$missing" ] && exit 0

echo "Installing the missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null; then
  sudo="sudo"
else
  echo "Not root and no sudo: install them with apt-get install$missing" >&2
  exit 1
fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update
# Only what the lists name: a recommended package that is needed is listed there.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
