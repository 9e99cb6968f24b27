#!/bin/sh
# Builds the backup of an empty database from the Firebird schema script.
# Usage: make-empty-database.sh SCRIPT OUTPUT.nbk
# Runs the Firebird engine in-process (embedded), so no server or password is needed.
set -eu
script=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/VIDE.fdb"
{
    echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;"
    cat "$script"
} | ISC_USER=SYSDBA isql-fb -q -b -m > "$work/isql.log" 2>&1 || {
    cat "$work/isql.log" >&2
    echo "make-empty-database: the schema script failed" >&2
    exit 1
}
ISC_USER=SYSDBA gbak -b -g "$db" "$work/VIDE.nbk"
mv "$work/VIDE.nbk" "$out"
