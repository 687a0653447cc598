#!/usr/bin/env bash
# Installs what is missing, builds Mirvo and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
"$root/scripts/build.sh"
exec "${MIRVO_BUILD_DIR:-$root/build}/src/app/mirvo"
