#!/bin/sh
# Every test from a fresh clone: installs what the build and the tests need
# where missing, then configures, builds and tests on Linux, and for the
# Windows DLL under wine. On CI (CI=true) the Debian packages are also
# installed on the machine, used and removed again.
set -eu
cd "$(dirname "$0")/.."
tools/installPackages.sh tools/packages/demo.txt tools/packages/tests.txt
if [ "${CI:-}" = true ]; then systemInstall=ON; else systemInstall=OFF; fi
cmake --preset default -DPELNAR_TEST_SYSTEM_INSTALL=$systemInstall >/dev/null
cmake --workflow --preset default
cmake --workflow --preset windows
