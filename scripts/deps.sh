#!/usr/bin/env bash
# Installs the Debian 12 packages Quelmar needs to build, run and test.
# Usage: scripts/deps.sh [run|test]   (test also installs the peers the tests talk to)
set -euo pipefail
what=${1:-run}
pkgs=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase qt6-charts-dev libqt6opengl6-dev libqscintilla2-qt6-dev
  qt6-svg-dev libqrencode-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libcurl4-openssl-dev libsane-dev libxlsxwriter-dev libboost-stacktrace-dev libicu-dev
  iso-codes xdg-utils adwaita-icon-theme fonts-dejavu-core fonts-dejavu-extra
  qt6-translations-l10n
)
if [ "$what" = test ]; then
  # libhbci4j-core-java ships the ISO 20022 schemas the direct-debit XML is validated against.
  pkgs+=(python3-aiosmtpd python3-openpyxl poppler-utils sane-utils xvfb xauth clang-format zbar-tools
    libxml2-utils libhbci4j-core-java openssl)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "$what" = test ] && ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed'; then
  # The server is only for tests that need several connections at once. Debian asks for the
  # SYSDBA password at install time; answer it so the install never waits for a terminal.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey" | debconf-set-selections
  missing+=(firebird3.0-server)
fi
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
