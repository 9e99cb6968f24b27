# Shared by setup.sh and test.sh. Run as root on Debian 12.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SETTINGS=${KOVA_SETTINGS:-$HOME/.config/kova/kova.conf}
export KOVA_SETTINGS=$SETTINGS
RUN_DIR=/run/kova
mkdir -p "$RUN_DIR"

log() { echo "== $*"; }

install_packages() {
    local missing=()
    while read -r pkg; do
        [ -n "$pkg" ] || continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done < "$ROOT/scripts/packages.txt"
    command -v node >/dev/null || missing+=(nodejs)
    if [ ${#missing[@]} -gt 0 ]; then
        log "installing ${missing[*]}"
        apt-get update -qq
        # The packages' own services (Firebird, Samba) are not started by their installation:
        # the set-up starts what it needs itself, with the settings' passwords.
        local policy=/usr/sbin/policy-rc.d guard=
        if [ ! -e "$policy" ]; then
            printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod 755 "$policy" && guard=1
        fi
        local status=0
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null || status=$?
        [ -n "$guard" ] && rm -f "$policy"
        [ "$status" -eq 0 ] || exit "$status"
    fi
}

random_secret() {
    local s
    s=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
    printf '%s' "${s:0:${1:-24}}"
}

# Earlier set-up commands pasted a random secret into the template's comment that names
# the @RANDOM@ marker: such comment lines are put back as the template writes them.
repair_settings_comments() {
    local tmp
    tmp=$(mktemp)
    chmod 600 "$tmp"
    awk '
        NR == FNR {
            if ($0 ~ /^#/ && $0 ~ /@RANDOM/) {
                re = $0
                gsub(/[][\\.^$*+?(){}|\/]/, "\\\\&", re)
                gsub(/@RANDOM(11)?@/, "[A-Za-z0-9]+", re)
                n++
                pattern[n] = "^" re "$"
                original[n] = $0
            }
            next
        }
        /^#/ { for (i = 1; i <= n; i++) if ($0 ~ pattern[i]) { $0 = original[i]; break } }
        { print }
    ' "$ROOT/config/kova.conf.template" "$SETTINGS" > "$tmp"
    if cmp -s "$tmp" "$SETTINGS"; then
        rm -f "$tmp"
    else
        log "restoring the comments of $SETTINGS"
        mv "$tmp" "$SETTINGS"
    fi
}

# Earlier templates shipped made-up maker details, which the login window and the about
# box showed: such values are emptied (a value the company set is kept).
clear_placeholder_maker_details() {
    local tmp
    tmp=$(mktemp)
    chmod 600 "$tmp"
    awk '
        /^\[/ { in_maker = ($0 == "[maker]") }
        in_maker && /^website = https:\/\/127\.0\.0\.1\/$/ { print "website ="; next }
        in_maker && /^email = contact@example\.invalid$/ { print "email ="; next }
        in_maker && /^phone = \+213 00 00 00 00$/ { print "phone ="; next }
        { print }
    ' "$SETTINGS" > "$tmp"
    if cmp -s "$tmp" "$SETTINGS"; then
        rm -f "$tmp"
    else
        log "emptying the made-up maker details of $SETTINGS"
        mv "$tmp" "$SETTINGS"
    fi
}

# Writes the settings file from its template when it does not exist yet. Only values
# get random secrets; comment lines are copied as they are.
write_settings() {
    if [ -f "$SETTINGS" ]; then
        chmod 600 "$SETTINGS"
        repair_settings_comments
        clear_placeholder_maker_details
        return
    fi
    log "writing $SETTINGS"
    mkdir -p "$(dirname "$SETTINGS")"
    local tmp
    tmp=$(mktemp)
    chmod 600 "$tmp"
    while IFS= read -r line; do
        case "$line" in
            \#*) ;;
            *@RANDOM11@*) line=${line//@RANDOM11@/$(random_secret 11)} ;;
            *@RANDOM@*) line=${line//@RANDOM@/$(random_secret 24)} ;;
        esac
        printf '%s\n' "$line"
    done < "$ROOT/config/kova.conf.template" > "$tmp"
    mv "$tmp" "$SETTINGS"
    chmod 600 "$SETTINGS"
}

setting() { # setting SECTION KEY
    awk -v s="[$1]" -v k="$2" '
        /^\[/ { in_s = ($0 == s); next }
        in_s && $0 ~ "^[ \t]*" k "[ \t]*=" { sub(/^[^=]*=[ \t]*/, ""); sub(/[ \t]*$/, ""); print; exit }
    ' "$SETTINGS"
}

port_open() { (exec 3<>"/dev/tcp/${2:-127.0.0.1}/$1") 2>/dev/null; }

# Runs a command as the Firebird server's own system user.
as_firebird() { setpriv --reuid=firebird --regid=firebird --init-groups "$@"; }

# The Firebird server the set-up runs: Debian's configuration by default, or a root of its
# own (FIREBIRD_ROOT: firebird.conf, security database, lock and temporary folders), as the
# company server role uses. FIREBIRD_PORT is the port it listens on.
FIREBIRD_ROOT=${FIREBIRD_ROOT:-}
FIREBIRD_PORT=${FIREBIRD_PORT:-3050}
firebird_pid_file() { if [ -n "$FIREBIRD_ROOT" ]; then echo "$FIREBIRD_ROOT/firebird.pid"; else echo "$RUN_DIR/firebird.pid"; fi; }
firebird_security_db() {
    if [ -n "$FIREBIRD_ROOT" ]; then echo "$FIREBIRD_ROOT/security3.fdb"; else echo /var/lib/firebird/3.0/system/security3.fdb; fi
}

# The password goes on the tool's standard input, never on a command line or in an environment.
firebird_login_ok() {
    setting firebird password | tr -d '\n' |
        fbsvcmgr "127.0.0.1/$FIREBIRD_PORT:service_mgr" user "$(setting firebird user)" fetch_password stdin \
            info_server_version >/dev/null 2>&1
}

# The process id this set-up recorded when it started Firebird, while that process is
# still a Firebird server; nothing otherwise.
own_firebird_pid() {
    local pid
    pid=$(cat "$(firebird_pid_file)" 2>/dev/null) || return 0
    [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = firebird ] && echo "$pid"
    return 0
}

# Stops the Firebird this set-up started (by its recorded process id), never another one.
stop_own_firebird() {
    local pid
    pid=$(own_firebird_pid)
    [ -n "$pid" ] || return 0
    log "stopping the Firebird server started by the set-up (pid $pid)"
    kill "$pid"
    for _ in $(seq 100); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
    rm -f "$(firebird_pid_file)"
}

refuse_running_firebird() {
    echo "Un serveur Firebird tourne déjà sur le port $FIREBIRD_PORT et refuse le mot de passe" \
        "de l'utilisateur $(setting firebird user) : la mise en place ne l'arrête pas et ne change" \
        "pas son mot de passe. Écrivez le mot de passe de ce serveur dans la clé « password » de la" \
        "section [firebird] de $SETTINGS, puis relancez." >&2
    exit 1
}

# A Firebird 3 server on port FIREBIRD_PORT whose SYSDBA password is the settings' one.
# A server that already runs is never stopped nor given another password: one that
# refuses the settings' password ends the set-up with the settings key to set.
# With `restart`, a server this set-up started is stopped first (to take a new
# configuration); one it did not start ends the set-up.
start_firebird() {
    if port_open "$FIREBIRD_PORT"; then
        firebird_login_ok || refuse_running_firebird
        if [ "${1:-}" != restart ]; then
            log "Firebird already running"
            return
        fi
        if [ -z "$(own_firebird_pid)" ]; then
            echo "Un serveur Firebird que la mise en place n'a pas démarré tourne sur le port" \
                "$FIREBIRD_PORT : arrêtez-le vous-même, puis relancez la mise en place." >&2
            exit 1
        fi
        stop_own_firebird
        for _ in $(seq 50); do port_open "$FIREBIRD_PORT" || break; sleep 0.2; done
        port_open "$FIREBIRD_PORT" && { echo "Firebird ne s'est pas arrêté" >&2; exit 1; }
    fi
    # Nothing listens: no server uses the security database, whose SYSDBA password the
    # settings give (embedded access, as the server's user).
    log "setting the SYSDBA password"
    local pw env=()
    pw=$(setting firebird password)
    # Files left by an earlier run as root (lock and log files) go back to the server's user.
    chown -R firebird:firebird /tmp/firebird /var/log/firebird 2>/dev/null || true
    [ -n "$FIREBIRD_ROOT" ] &&
        env=(FIREBIRD="$FIREBIRD_ROOT" FIREBIRD_LOCK="$FIREBIRD_ROOT/lock" FIREBIRD_TMP="$FIREBIRD_ROOT/tmp")
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "${pw//\'/\'\'}" |
        env "${env[@]}" ISC_USER=SYSDBA setpriv --reuid=firebird --regid=firebird --init-groups \
            isql-fb -q -b "$(firebird_security_db)" >/dev/null
    log "starting Firebird"
    # Runs as its own system user, as the Debian package intends: it opens databases only
    # in folders that user may enter and write (the program folder gets its group, and
    # the tests open their temporary folders to it).
    local server_log="${FIREBIRD_ROOT:-$RUN_DIR}/firebird.log"
    nohup env "${env[@]}" setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird \
        > "$server_log" 2>&1 &
    echo $! > "$(firebird_pid_file)"
    for _ in $(seq 100); do port_open "$FIREBIRD_PORT" && break; sleep 0.1; done
    port_open "$FIREBIRD_PORT" || { cat "$server_log"; echo "Firebird did not start" >&2; exit 1; }
    firebird_login_ok || { echo "Firebird refuses the settings' SYSDBA password" >&2; exit 1; }
}

build() {
    log "building"
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DKOVA_WERROR=ON "$@" >/dev/null
    cmake --build "$ROOT/build" -j "$(nproc)"
}
