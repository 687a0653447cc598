#!/usr/bin/env bash
# Installs what is missing (test tools included), builds Mirvo and runs every
# test with CTest, headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
"$root/scripts/build.sh"
cd "${MIRVO_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" "$@"
