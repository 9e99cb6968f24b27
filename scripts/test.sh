#!/usr/bin/env bash
# Installs and starts what the tests need, builds, and runs the whole test suite.
source "$(dirname "$0")/common.sh"

install_packages
write_settings
start_firebird
build
log "running the tests"
cd "$ROOT/build"
ctest --output-on-failure -j 2 --timeout 900
