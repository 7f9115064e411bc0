#!/bin/sh
# Builds a scratch database from install/sql/ the way the admin tool does
# (each script in name order, then the upgrade steps) and fails on the first error. Then it reads
# every view once, runs NEW_ID, and checks that an unknown counter raises.
#
#   tools/gen/check_schema.sh            check the scripts
#   tools/gen/check_schema.sh --selftest prove that a broken script fails
#   KEEP=1 tools/gen/check_schema.sh     keep the scratch folder for a look
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sqldir=${SQLDIR:-"$here/../../install/sql"}
isql=${ISQL:-isql-fb}
work=$(mktemp -d "${TMPDIR:-/tmp}/quelmar-schema.XXXXXX")
db="$work/check.fdb"
cleanup() { [ "${KEEP:-}" = 1 ] && echo "kept $work" || rm -rf "$work"; }
trap cleanup EXIT

run() { # file: runs one script against the scratch database, bailing out on error
    if ! "$isql" -q -b -m -user SYSDBA -password masterkey "$db" -i "$1" >"$work/out.txt" 2>&1; then
        echo "FAILED: $1" >&2
        cat "$work/out.txt" >&2
        return 1
    fi
    if grep -q 'Statement failed' "$work/out.txt"; then
        echo "FAILED: $1" >&2
        cat "$work/out.txt" >&2
        return 1
    fi
}

printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n" "$db" >"$work/create.sql"
"$isql" -q -b -m -user SYSDBA -i "$work/create.sql" >/dev/null
# A scratch database needs no synchronous writes; this makes the check several times faster.
gfix -user SYSDBA -password masterkey -write async "$db" 2>/dev/null || true

if [ "${1:-}" = --selftest ]; then
    mkdir "$work/sql"
    cp "$sqldir"/[0-9]*.sql "$work/sql/"
    printf 'CREATE TABLE BROKEN (X NO_SUCH_TYPE);\n' >"$work/sql/15_broken.sql"
    sqldir="$work/sql"
fi

for f in "$sqldir"/[0-9]*.sql; do
    run "$f" || { [ "${1:-}" = --selftest ] && { echo "selftest ok: the broken script was caught"; exit 0; }; exit 1; }
done
# Then the upgrade steps, as a new database gets them.
for f in "$sqldir"/upgrade/[0-9]*.sql; do
    [ -e "$f" ] || continue
    run "$f" || exit 1
done
if [ "${1:-}" = --selftest ]; then
    echo "selftest FAILED: a broken script went through" >&2
    exit 1
fi

# Every view must open, also on empty tables.
printf 'SET HEADING OFF;\nSELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n' >"$work/views.sql"
"$isql" -q -b -m -user SYSDBA -password masterkey "$db" -i "$work/views.sql" | grep -v '^ *$' >"$work/views.txt"
: >"$work/select.sql"
while read -r v; do
    printf 'SELECT COUNT(*) FROM %s;\n' "$v" >>"$work/select.sql"
done <"$work/views.txt"
run "$work/select.sql"
echo "$(wc -l <"$work/views.txt") views read"

# The views on a small fixture (rolled back with the scratch database).
run "$here/check_views.sql"
echo "view fixtures ok"

# NEW_ID: consecutive values, and an error for an unknown counter.
cat >"$work/newid.sql" <<'SQL'
SET HEADING OFF;
EXECUTE PROCEDURE NEW_ID('VENTAS');
EXECUTE PROCEDURE NEW_ID('VENTAS');
SQL
"$isql" -q -m -user SYSDBA -password masterkey "$db" -i "$work/newid.sql" | grep -v '^ *$' >"$work/ids.txt"
a=$(sed -n 1p "$work/ids.txt" | tr -d ' '); b=$(sed -n 2p "$work/ids.txt" | tr -d ' ')
case "$a$b" in ''|*[!0-9]*) echo "FAILED: NEW_ID('VENTAS') gave '$a' then '$b'" >&2; cat "$work/ids.txt" >&2; exit 1 ;; esac
if [ "$b" -ne $((a + 1)) ]; then
    echo "FAILED: NEW_ID('VENTAS') gave $a then $b" >&2; exit 1
fi
printf "EXECUTE PROCEDURE NEW_ID('NO_SUCH_COUNTER');\n" >"$work/unknown.sql"
if "$isql" -q -b -m -user SYSDBA -password masterkey "$db" -i "$work/unknown.sql" >"$work/out.txt" 2>&1 \
   || ! grep -q 'E_CONTADOR_DESCONOCIDO' "$work/out.txt"; then
    echo "FAILED: an unknown counter did not raise" >&2; cat "$work/out.txt" >&2; exit 1
fi
echo "NEW_ID ok ($a, $b; unknown counter raises)"
echo "schema ok"
