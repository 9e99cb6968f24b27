#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root), builds the program, prepares its
# folder and starts it. Usage:
#   scripts/setup.sh [PROGRAM_FOLDER]                  one machine on its own
#   scripts/setup.sh --server [PROGRAM_FOLDER]         the company's server
#   scripts/setup.sh --workstation SERVER [PROGRAM_FOLDER]   a workstation of that server
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/network.sh"
ROLE=
SERVER=
case "${1:-}" in
    --server) ROLE=server; shift ;;
    --workstation)
        ROLE=workstation
        SERVER=${2:-}
        [ -n "$SERVER" ] || { echo "usage : scripts/setup.sh --workstation SERVEUR [DOSSIER]" >&2; exit 2; }
        shift 2
        ;;
esac
FOLDER=${1:-/opt/KOVA_ZEVIZEDEZ}

install_programs() {
    mkdir -p "$FOLDER"
    # The Firebird server (user firebird) creates and opens the database here: the folder
    # takes its group, writable by the group and passed on to what is created inside.
    chgrp firebird "$FOLDER"
    chmod 2775 "$FOLDER"
    install -m 755 "$ROOT/build/app/KOVA_ZEVIZEDEZ" "$ROOT/build/cli/kova-batch" \
        "$ROOT/build/tools/kova-xls-read/kova-xls-read" "$FOLDER/"
}

install_packages
write_settings
case "$ROLE" in
    server)
        # Firebird from a root of the server's own, reached from the network.
        FIREBIRD_ROOT=${FIREBIRD_ROOT:-/var/lib/kova/firebird}
        SUBNET=$(local_subnet)
        prepare_firebird_root
        apply_keepalive
        start_firebird restart
        open_firewall "$SUBNET"
        build
        log "preparing $FOLDER"
        install_programs
        "$FOLDER/kova-batch" init --folder "$FOLDER"
        create_program_login "$FOLDER/KOVA_ZEVIZEDEZ.FDB"
        share_folder "$FOLDER" "$SUBNET"
        write_workstation_settings "$FOLDER"
        "$FOLDER/kova-batch" lan --folder "$FOLDER" --server 127.0.0.1
        [ -f "$ROOT/scripts/collector.sh" ] && . "$ROOT/scripts/collector.sh" && install_collector "$FOLDER"
        log "server ready: database $(hostname -I | awk '{ print $1 }'):$FOLDER/KOVA_ZEVIZEDEZ.FDB," \
            "share //$(hostname -I | awk '{ print $1 }')/$SHARE_NAME (account $SHARE_ACCOUNT)"
        log "on each workstation: scripts/setup.sh --workstation $(hostname -I | awk '{ print $1 }')"
        exit 0
        ;;
    workstation)
        take_workstation_settings "$SERVER"
        build
        log "preparing $FOLDER"
        install_programs
        "$FOLDER/kova-batch" lan --folder "$FOLDER" --server "$SERVER"
        if port_open 3050 "$SERVER"; then
            log "the database server $SERVER:3050 answers"
        else
            echo "Le serveur de base de données $SERVER:3050 ne répond pas : vérifiez qu'il est allumé" \
                "et sur le même réseau local (README, « Réseau d'entreprise »)." >&2
            exit 1
        fi
        log "workstation ready: start $FOLDER/KOVA_ZEVIZEDEZ and choose « Réseau local »"
        exit 0
        ;;
esac

start_firebird
build
log "preparing $FOLDER"
install_programs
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
