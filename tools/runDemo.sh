#!/bin/sh
# The login demo from a fresh clone: installs what the bridge and the demo
# need where missing, builds them, and runs one session against the
# stand-ins' demo product.
set -eu
cd "$(dirname "$0")/.."
tools/installPackages.sh tools/packages/demo.txt
cmake --workflow --preset demo
