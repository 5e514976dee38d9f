#!/usr/bin/env bash
# Runs a command on the run's display (scripts/test-windows starts one Xvfb
# before the wineserver, so Wine's desktop lives on it for the whole run);
# without one, on an Xvfb of its own.
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
exec xvfb-run -a "$@"
