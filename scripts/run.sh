#!/usr/bin/env bash
# Builds Quelmar, lays out the application folder app/ and starts the program on the embedded
# demo database (created on the first run). Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
build=${QUELMAR_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

app=${QUELMAR_APP:-app}
mkdir -p "$app/Data/Reports" "$app/Data/Doc" "$app/Xml" "$app/install"
cp -f "$build/tools/quelmar-admin" "$app/"
cp -f "$build/src/app/quelmar" "$app/"
rm -rf "$app/install/sql" && cp -r install/sql "$app/install/sql"
if [ -d install/texts ]; then cp -f install/texts/*.xml "$app/"; fi
if [ -d install/reports ]; then cp -rf install/reports/. "$app/Data/Reports/"; fi
if [ -f install/Fields.xml ]; then cp -f install/Fields.xml "$app/"; fi

if [ ! -f "$app/config.ini" ] && [ ! -f "$app/Data/Datos25.fdb" ]; then
  "$app/quelmar-admin" create-db "$app/Data/Datos25.fdb" --demo
fi

cd "$app" && exec ./quelmar "$@"
