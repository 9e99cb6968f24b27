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
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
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

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Runs a command as the Firebird server's own system user.
as_firebird() { setpriv --reuid=firebird --regid=firebird --init-groups "$@"; }

# The password goes on the tool's standard input, never on a command line or in an environment.
firebird_login_ok() {
    setting firebird password | tr -d '\n' |
        fbsvcmgr 127.0.0.1:service_mgr user "$(setting firebird user)" fetch_password stdin info_server_version \
            >/dev/null 2>&1
}

# A Firebird 3 server on 127.0.0.1:3050 whose SYSDBA password is the settings' one.
start_firebird() {
    if port_open 3050 && firebird_login_ok; then
        log "Firebird already running"
        return
    fi
    if [ -f "$RUN_DIR/firebird.pid" ]; then
        kill "$(cat "$RUN_DIR/firebird.pid")" 2>/dev/null || true
        sleep 1
    fi
    pkill -x firebird 2>/dev/null || true
    for _ in $(seq 50); do port_open 3050 || break; sleep 0.2; done
    log "setting the SYSDBA password"
    local pw
    pw=$(setting firebird password)
    # Embedded access to the security database: the server must not be running.
    # Files left by an earlier run as root (lock and log files) go back to the server's user.
    chown -R firebird:firebird /tmp/firebird /var/log/firebird 2>/dev/null || true
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "${pw//\'/\'\'}" |
        ISC_USER=SYSDBA as_firebird isql-fb -q -b /var/lib/firebird/3.0/system/security3.fdb >/dev/null
    log "starting Firebird"
    # Runs as its own system user, as the Debian package intends: it opens databases only
    # in folders that user may enter and write (the program folder gets its group, and
    # the tests open their temporary folders to it).
    nohup setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird > "$RUN_DIR/firebird.log" 2>&1 &
    echo $! > "$RUN_DIR/firebird.pid"
    for _ in $(seq 100); do port_open 3050 && break; sleep 0.1; done
    port_open 3050 || { cat "$RUN_DIR/firebird.log"; echo "Firebird did not start" >&2; exit 1; }
    firebird_login_ok || { echo "Firebird refuses the settings' SYSDBA password" >&2; exit 1; }
}

build() {
    log "building"
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DKOVA_WERROR=ON "$@" >/dev/null
    cmake --build "$ROOT/build" -j "$(nproc)"
}
