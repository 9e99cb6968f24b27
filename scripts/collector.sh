# The collector service of the server role; sourced after common.sh.
# install_collector FOLDER: under systemd, a unit that runs "kova-batch collect" on the
# program folder and restarts it; elsewhere (no systemd, as in containers) it is started
# in the background with its output in $RUN_DIR/kova-collect.log and its pid in
# $RUN_DIR/kova-collect.pid, and the command is printed for the machine's own start-up.

collector_command() {
    printf '%s collect --folder %s --settings %s' "$1/kova-batch" "$1" "$SETTINGS"
}

install_collector() {
    local folder=$1 command
    command=$(collector_command "$folder")
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
        log "installing the collector unit kova-collect.service"
        cat > /etc/systemd/system/kova-collect.service <<UNIT
[Unit]
Description=KOVA ZEVIZEDEZ: collecte automatique des pointeuses
After=network-online.target firebird3.0.service
Wants=network-online.target

[Service]
ExecStart=$command
Restart=on-failure
RestartSec=30
KillSignal=SIGTERM
TimeoutStopSec=30

[Install]
WantedBy=multi-user.target
UNIT
        systemctl daemon-reload
        systemctl enable --now kova-collect.service
        return
    fi
    local pidfile=$RUN_DIR/kova-collect.pid
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
        log "collector already running (pid $(cat "$pidfile"))"
        return
    fi
    log "no systemd: starting the collector in the background"
    # shellcheck disable=SC2086
    nohup $command >> "$RUN_DIR/kova-collect.log" 2>&1 &
    echo $! > "$pidfile"
    log "collector started (pid $!); start it the same way at boot: $command"
}
