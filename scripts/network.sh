# The company network: the server's Firebird, firewall rule, program login and shared
# folder, and a workstation's settings. Sourced after common.sh.

PROGRAM_LOGIN=KOVA_APP
PROGRAM_ROLE=KOVA_PROGRAMME
SHARE_NAME=KOVA
SHARE_ACCOUNT=${KOVA_SHARE_ACCOUNT:-kova}
SHARE_ROOT=${KOVA_SHARE_ROOT:-/var/lib/kova/samba}
WORKSTATION_SETTINGS=kova-poste.conf
# A dead workstation is noticed by TCP: keep-alive probes after KEEPALIVE_IDLE silent
# seconds, every KEEPALIVE_INTERVAL, KEEPALIVE_PROBES of them; data left unacknowledged
# is given up after RETRIES retransmissions (about 25 to 30 s on a local network).
KEEPALIVE_IDLE=20
KEEPALIVE_INTERVAL=5
KEEPALIVE_PROBES=3
RETRIES=6

set_setting() { # set_setting SECTION KEY VALUE: replaces or adds one value of the settings file
    local tmp
    tmp=$(mktemp)
    chmod 600 "$tmp"
    awk -v s="[$1]" -v k="$2" -v v="$3" '
        function add() { if (in_s && !done) { print k " = " v; done = 1 } }
        /^\[/ { add(); in_s = ($0 == s); seen = seen || in_s; print; next }
        in_s && $0 ~ "^[ \t]*" k "[ \t]*=" { if (!done) print k " = " v; done = 1; next }
        { print }
        END { add(); if (!seen) { print ""; print s; print k " = " v } }
    ' "$SETTINGS" > "$tmp"
    mv "$tmp" "$SETTINGS"
}

# The subnet of the machine's first network address ("10.251.0.0/24"), or KOVA_SUBNET.
local_subnet() {
    if [ -n "${KOVA_SUBNET:-}" ]; then
        echo "$KOVA_SUBNET"
        return
    fi
    local subnet
    subnet=$(ip -o -4 route show proto kernel scope link | awk '{ print $1; exit }')
    [ -n "$subnet" ] || { echo "Aucune adresse réseau IPv4 : la machine n'est sur aucun réseau local." >&2; exit 1; }
    echo "$subnet"
}

# A Firebird root of the server's own: Debian's engine, its own configuration (every
# network address, wire encryption required), security database, lock and temporary folders.
prepare_firebird_root() {
    local lib=/usr/lib/x86_64-linux-gnu/firebird/3.0 name
    mkdir -p "$FIREBIRD_ROOT/lock" "$FIREBIRD_ROOT/tmp"
    chmod 755 "$FIREBIRD_ROOT"
    for name in lib plugins intl UDF firebird.msg plugins.conf; do
        ln -sfn "$lib/$name" "$FIREBIRD_ROOT/$name"
    done
    [ -f "$FIREBIRD_ROOT/security3.fdb" ] ||
        cp /var/lib/firebird/3.0/system/security3.fdb "$FIREBIRD_ROOT/security3.fdb"
    cat > "$FIREBIRD_ROOT/firebird.conf" <<EOF
# Written by scripts/setup.sh --server.
RemoteServicePort = $FIREBIRD_PORT
RemoteBindAddress =
WireCrypt = Required
SecurityDatabase = $FIREBIRD_ROOT/security3.fdb
UdfAccess = None
EOF
    chown -R firebird:firebird "$FIREBIRD_ROOT/lock" "$FIREBIRD_ROOT/tmp" "$FIREBIRD_ROOT/security3.fdb"
}

# Bounds how long the server keeps the work and the locks of a workstation that vanished.
apply_keepalive() {
    local conf
    conf="net.ipv4.tcp_keepalive_time = $KEEPALIVE_IDLE
net.ipv4.tcp_keepalive_intvl = $KEEPALIVE_INTERVAL
net.ipv4.tcp_keepalive_probes = $KEEPALIVE_PROBES
net.ipv4.tcp_retries2 = $RETRIES"
    # Kept for the next start-up, except inside a network namespace (a test host).
    [ -z "$(ip netns identify $$ 2>/dev/null)" ] && printf '%s\n' "$conf" > /etc/sysctl.d/60-kova.conf
    while IFS=' =' read -r key value; do
        sysctl -q -w "$key=$value"
    done <<< "${conf// = /=}"
}

# Admits the database and share ports from the local subnet only; the machine's other
# rules stay as they are.
open_firewall() {
    local subnet=$1
    log "firewall: ports $FIREBIRD_PORT and 445 from $subnet only"
    nft -f - <<EOF
table inet kova
delete table inet kova
table inet kova {
    chain input {
        type filter hook input priority 0; policy accept;
        iif "lo" accept
        tcp dport { $FIREBIRD_PORT, 445 } ip saddr $subnet accept comment "KOVA: local subnet $subnet"
        tcp dport { $FIREBIRD_PORT, 445 } drop comment "KOVA: any other network"
    }
}
EOF
}

# The program's login: not SYSDBA; a role holding what the program does on its tables.
create_program_login() {
    local database=$1 password
    password=$(setting program password)
    [ -n "$password" ] || { password=$(random_secret 24); set_setting program password "$password"; }
    log "program login $PROGRAM_LOGIN with the role $PROGRAM_ROLE on $database"
    {
        printf "create or alter user %s password '%s' using plugin Srp;\ncommit;\n" "$PROGRAM_LOGIN" "$password"
        cat <<EOF
set term ^;
execute block as
  declare n varchar(63);
begin
  if (not exists(select 1 from rdb\$roles where rdb\$role_name = '$PROGRAM_ROLE')) then
    execute statement 'create role $PROGRAM_ROLE';
  for select trim(rdb\$relation_name) from rdb\$relations where coalesce(rdb\$system_flag, 0) = 0 into :n do
    execute statement 'grant select, insert, update, delete, references on "' || n || '" to role $PROGRAM_ROLE';
  for select trim(rdb\$generator_name) from rdb\$generators where coalesce(rdb\$system_flag, 0) = 0 into :n do
    execute statement 'grant usage on sequence "' || n || '" to role $PROGRAM_ROLE';
  for select trim(rdb\$procedure_name) from rdb\$procedures where coalesce(rdb\$system_flag, 0) = 0 into :n do
    execute statement 'grant execute on procedure "' || n || '" to role $PROGRAM_ROLE';
  execute statement 'grant $PROGRAM_ROLE to $PROGRAM_LOGIN';
end^
set term ;^
commit;
EOF
    } | isql_admin "127.0.0.1/$FIREBIRD_PORT:$database"
}

# isql as the settings' administrator, the password on standard input.
isql_admin() {
    local input
    input=$(cat)
    { printf 'connect "%s" user %s password '"'"'%s'"'"';\n' "$1" "$(setting firebird user)" \
        "$(setting firebird password)"
      printf '%s\n' "$input"; } | isql-fb -q -b -m -e 2>&1 >/dev/null | sed '/^\s*$/d' |
        { ! grep . >&2; }
}

# The program folder shared with Samba, to the workstations' account only, SMB3 with
# encryption, from the local subnet; the database files themselves are never shown.
share_folder() {
    local folder=$1 subnet=$2 password
    id "$SHARE_ACCOUNT" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin --groups firebird "$SHARE_ACCOUNT"
    password=$(setting sharing password)
    [ -n "$password" ] || { password=$(random_secret 24); set_setting sharing password "$password"; }
    # The archives and updates are written by the share's account and by the database
    # server (backups through its service manager): both in the group firebird.
    local sub
    for sub in ARCHIVE Updates; do
        mkdir -p "$folder/$sub"
        chgrp firebird "$folder/$sub"
        chmod 2775 "$folder/$sub"
    done
    mkdir -p "$SHARE_ROOT"/{private,lock,state,cache,pid,ncalrpc}
    chmod 700 "$SHARE_ROOT/private"
    cat > "$SHARE_ROOT/smb.conf" <<EOF
# Written by scripts/setup.sh --server.
[global]
    server role = standalone server
    security = user
    map to guest = never
    server min protocol = SMB3
    smb encrypt = required
    hosts allow = $subnet 127.
    disable netbios = yes
    smb ports = 445
    load printers = no
    private dir = $SHARE_ROOT/private
    lock directory = $SHARE_ROOT/lock
    state directory = $SHARE_ROOT/state
    cache directory = $SHARE_ROOT/cache
    pid directory = $SHARE_ROOT/pid
    ncalrpc dir = $SHARE_ROOT/ncalrpc
    log file = $SHARE_ROOT/smbd.log

[$SHARE_NAME]
    path = $folder
    valid users = $SHARE_ACCOUNT
    read only = no
    force group = firebird
    create mask = 0664
    directory mask = 2775
    veto files = /*.fdb/*.FDB/*.kova/
    delete veto files = no
EOF
    printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$SHARE_ROOT/smb.conf" -a -s "$SHARE_ACCOUNT" >/dev/null
    local pid
    pid=$(cat "$SHARE_ROOT"/pid/smbd*.pid 2>/dev/null | head -1 || true)
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = smbd ]; then
        log "share $SHARE_NAME: reloading the Samba server (pid $pid)"
        kill -HUP "$pid"
    else
        log "share $SHARE_NAME: starting the Samba server"
        smbd -D -s "$SHARE_ROOT/smb.conf"
    fi
}

# What a workstation takes from the server: the program login and the company's shared
# passwords; never the administrator's.
write_workstation_settings() {
    local file="$1/$WORKSTATION_SETTINGS"
    (
        umask 077
        cat > "$file" <<EOF
[firebird]
user = $PROGRAM_LOGIN
password = $(setting program password)
role = $PROGRAM_ROLE

[store]
password = $(setting store password)

[archive]
password = $(setting archive password)
EOF
    )
    chown "$SHARE_ACCOUNT" "$file"
}

# A workstation's settings take the company's logins from the server's share.
take_workstation_settings() {
    local server=$1 password tmp section key value
    password=${KOVA_SHARE_PASSWORD:-}
    if [ -z "$password" ]; then
        read -r -s -p "Mot de passe du compte $SHARE_ACCOUNT du partage //$server/$SHARE_NAME : " password
        echo
    fi
    tmp=$(mktemp)
    chmod 600 "$tmp"
    if ! printf '%s\n' "$password" | smbclient "//$server/$SHARE_NAME" -U "$SHARE_ACCOUNT" --option='client min protocol=SMB3' \
        --option='client smb encrypt=required' -c "get $WORKSTATION_SETTINGS $tmp" >/dev/null 2>&1; then
        rm -f "$tmp"
        echo "Le partage //$server/$SHARE_NAME ne répond pas ou refuse le compte $SHARE_ACCOUNT :" \
            "vérifiez que le serveur est allumé, sur le même réseau, et le mot de passe du partage." >&2
        exit 1
    fi
    while IFS= read -r line; do
        case "$line" in
            \[*\]) section=${line#[}; section=${section%]} ;;
            *=*) key=${line%%=*}; value=${line#*=}; set_setting "$section" "${key// /}" "${value# }" ;;
        esac
    done < "$tmp"
    rm -f "$tmp"
    set_setting sharing password "$password"
    set_setting sharing account "$SHARE_ACCOUNT"
}
