#!/usr/bin/env bash
# Installs and starts what the tests need, builds, and runs the whole test suite.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/mariadb.sh"

install_packages
write_settings
start_firebird
start_mariadb
log "checking the C++ files against .clang-format"
bash "$ROOT/scripts/check-format.sh"
# -O1 without debug information: a third less compiling than the program's own build, and
# the tests do not time anything.
build -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG"
log "the GUI-free tests, the job runner and the main window under the address and undefined-behaviour sanitizers"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DKOVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$ROOT/build-asan" -j "$(nproc)" --target kova_sanitized_tests
(cd "$ROOT/build-asan" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" ctest -L sanitized --output-on-failure -j 2)

log "running the tests"
cd "$ROOT/build"
ctest --output-on-failure -j 2 --timeout 900
