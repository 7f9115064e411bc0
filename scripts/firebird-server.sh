#!/usr/bin/env bash
# Starts the Firebird server on loopback for the tests that need several connections at once.
# Without systemd the Debian init script does the job; the server runs as user firebird.
set -euo pipefail
case "${1:-start}" in
start)
  if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    if [ -x /etc/init.d/firebird3.0 ]; then
      /etc/init.d/firebird3.0 start >/dev/null 2>&1 || true
    fi
    for _ in $(seq 1 50); do
      (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
      sleep 0.2
    done
    if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
      runuser -u firebird -- /usr/sbin/firebird >/dev/null 2>&1 &
      for _ in $(seq 1 50); do
        (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
        sleep 0.2
      done
    fi
  fi
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null || { echo "firebird server did not start" >&2; exit 1; }
  ;;
stop)
  /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || pkill -x firebird || true
  ;;
esac
