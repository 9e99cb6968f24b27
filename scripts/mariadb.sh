# MariaDB on 127.0.0.1 serving the remote address service (table "ip") to the tests.
# Sourced after common.sh. Its own data folder, socket and process; it touches no other
# MariaDB or MySQL server of the machine.

MARIADB_DATA=${KOVA_MARIADB_DATA:-/var/lib/kova-mariadb}
MARIADB_RUN=$RUN_DIR/mariadb
MARIADB_SOCKET=$MARIADB_RUN/mariadbd.sock
MARIADB_PID=$MARIADB_RUN/mariadbd.pid
# Where the tests find the login of the account that may fill "ip" (mode 0600).
KOVA_REMOTE_WRITER_FILE=${KOVA_REMOTE_WRITER_FILE:-$ROOT/build/test-secrets/mariadb-writer.conf}
export KOVA_REMOTE_WRITER_FILE
MARIADB_WRITER=kova_test_writer

mariadb_root() { # SQL on stdin, as the server's root through its own socket
    mariadb --no-defaults --protocol=socket --socket="$MARIADB_SOCKET" -u root --batch --skip-column-names "$@"
}

mariadb_ours_running() {
    [ -S "$MARIADB_SOCKET" ] && echo "SELECT 1;" | mariadb_root >/dev/null 2>&1
}

sql_string() { # 'text' with quotes and backslashes escaped
    local v=${1//\\/\\\\}
    printf "'%s'" "${v//\'/\'\'}"
}

sql_ident() { # `name` with backticks doubled
    printf '`%s`' "${1//\`/\`\`}"
}

start_mariadb() {
    local host port database user password
    host=$(setting remote host)
    port=$(setting remote port)
    database=$(setting remote database)
    user=$(setting remote user)
    password=$(setting remote password)
    case "$host" in
        127.*|localhost|::1) ;;
        *) echo "remote.host must be a loopback address for the tests (it is '$host')" >&2; exit 1 ;;
    esac
    [ -n "$port" ] && [ -n "$database" ] && [ -n "$user" ] || { echo "the [remote] settings are incomplete" >&2; exit 1; }

    mkdir -p "$MARIADB_RUN"
    chown mysql:mysql "$MARIADB_RUN"
    if mariadb_ours_running; then
        log "MariaDB already running"
    else
        if port_open "$port"; then
            echo "port $port on 127.0.0.1 is taken by another server" >&2
            exit 1
        fi
        if [ ! -d "$MARIADB_DATA/mysql" ]; then
            log "initialising MariaDB in $MARIADB_DATA"
            mkdir -p "$MARIADB_DATA"
            chown mysql:mysql "$MARIADB_DATA"
            chmod 700 "$MARIADB_DATA"
            mariadb-install-db --no-defaults --user=mysql --datadir="$MARIADB_DATA" \
                --auth-root-authentication-method=socket --skip-test-db \
                > "$RUN_DIR/mariadb-install.log" 2>&1 \
                || { cat "$RUN_DIR/mariadb-install.log"; echo "mariadb-install-db failed" >&2; exit 1; }
        fi
        log "starting MariaDB on 127.0.0.1:$port"
        nohup mariadbd --no-defaults --user=mysql --datadir="$MARIADB_DATA" \
            --bind-address=127.0.0.1 --port="$port" --skip-name-resolve \
            --socket="$MARIADB_SOCKET" --pid-file="$MARIADB_PID" \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
            --log-error="$RUN_DIR/mariadb.log" > /dev/null 2>&1 &
        for _ in $(seq 150); do mariadb_ours_running && port_open "$port" && break; sleep 0.2; done
        mariadb_ours_running && port_open "$port" \
            || { tail -n 30 "$RUN_DIR/mariadb.log"; echo "MariaDB did not start" >&2; exit 1; }
    fi

    local writer_password db reader writer h
    writer_password=$(random_secret 24)
    db=$(sql_ident "$database")
    # One account per loopback name: skip-name-resolve matches 127.0.0.1 and ::1 literally,
    # "localhost" is the socket.
    {
        echo "CREATE DATABASE IF NOT EXISTS $db CHARACTER SET utf8mb4;"
        echo "CREATE TABLE IF NOT EXISTS $db.\`ip\` (
            \`name\` VARCHAR(50) NOT NULL,
            \`user1\` VARCHAR(50),
            \`password\` VARCHAR(50),
            \`CHIFA_NUM\` VARCHAR(50),
            \`port_radmin\` VARCHAR(50),
            \`version\` VARCHAR(50),
            \`temp_entree\` DATETIME,
            \`ip\` VARCHAR(50),
            \`port\` VARCHAR(50),
            \`Logiciel\` VARCHAR(50),
            \`date_debut\` DATETIME,
            \`date_fin\` DATETIME,
            \`Bloque\` INT NOT NULL DEFAULT 0
        ) DEFAULT CHARSET=utf8mb4;"
        for h in 127.0.0.1 ::1 localhost; do
            reader="$(sql_string "$user")@$(sql_string "$h")"
            writer="$(sql_string "$MARIADB_WRITER")@$(sql_string "$h")"
            echo "CREATE USER IF NOT EXISTS $reader IDENTIFIED BY $(sql_string "$password");"
            echo "ALTER USER $reader IDENTIFIED BY $(sql_string "$password");"
            echo "REVOKE ALL PRIVILEGES, GRANT OPTION FROM $reader;"
            echo "GRANT SELECT ON $db.\`ip\` TO $reader;"
            echo "CREATE USER IF NOT EXISTS $writer IDENTIFIED BY $(sql_string "$writer_password");"
            echo "ALTER USER $writer IDENTIFIED BY $(sql_string "$writer_password");"
            echo "REVOKE ALL PRIVILEGES, GRANT OPTION FROM $writer;"
            echo "GRANT SELECT, INSERT, UPDATE, DELETE ON $db.\`ip\` TO $writer;"
        done
        echo "FLUSH PRIVILEGES;"
    } | mariadb_root || { echo "preparing the remote address database failed" >&2; exit 1; }

    # The tests' writer login: a file only its owner reads, never printed.
    local dir tmp
    dir=$(dirname "$KOVA_REMOTE_WRITER_FILE")
    mkdir -p "$dir"
    chmod 700 "$dir"
    tmp=$(mktemp "$dir/.writer.XXXXXX")
    chmod 600 "$tmp"
    printf 'host=127.0.0.1\nport=%s\ndatabase=%s\nuser=%s\npassword=%s\n' \
        "$port" "$database" "$MARIADB_WRITER" "$writer_password" > "$tmp"
    mv "$tmp" "$KOVA_REMOTE_WRITER_FILE"
    log "remote address service ready (database $database)"
}
