#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root), builds the program, prepares its
# folder and starts it. Usage: scripts/setup.sh [PROGRAM_FOLDER]
source "$(dirname "$0")/common.sh"
FOLDER=${1:-/opt/KOVA_ZEVIZEDEZ}

install_packages
write_settings
start_firebird
build
log "preparing $FOLDER"
mkdir -p "$FOLDER"
# The Firebird server (user firebird) creates and opens the database here: the folder
# takes its group, writable by the group and passed on to what is created inside.
chgrp firebird "$FOLDER"
chmod 2775 "$FOLDER"
install -m 755 "$ROOT/build/app/KOVA_ZEVIZEDEZ" "$ROOT/build/cli/kova-batch" \
    "$ROOT/build/tools/kova-xls-read/kova-xls-read" "$FOLDER/"
"$FOLDER/kova-batch" init --folder "$FOLDER"
log "starting the program"
cd "$FOLDER"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    log "no display: starting it under Xvfb on :99"
    pgrep -x Xvfb >/dev/null || { nohup Xvfb :99 -screen 0 1280x800x24 >/dev/null 2>&1 & sleep 1; }
    export DISPLAY=:99
fi
nohup ./KOVA_ZEVIZEDEZ > "$RUN_DIR/KOVA_ZEVIZEDEZ.log" 2>&1 &
log "KOVA_ZEVIZEDEZ started (pid $!)"
