#!/usr/bin/env bash
# Installs and starts what the tests need, builds, and runs the whole test suite.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/mariadb.sh"

install_packages
write_settings
start_firebird
start_mariadb
build
log "GUI-free tests, the job runner and the main window under the address and undefined-behaviour sanitizers"
SANITIZED_TARGETS=(tst_settings tst_store tst_passwords tst_zkcodec tst_jobrunner tst_mainwindow tst_sheet_readers)
SANITIZED="^($(IFS='|'; echo "${SANITIZED_TARGETS[*]}"))\$"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DKOVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$ROOT/build-asan" -j "$(nproc)" --target "${SANITIZED_TARGETS[@]}"
(cd "$ROOT/build-asan" && UBSAN_OPTIONS=halt_on_error=1 LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" \
    ctest -R "$SANITIZED" --output-on-failure)

log "running the tests"
cd "$ROOT/build"
ctest --output-on-failure -j 2 --timeout 900
