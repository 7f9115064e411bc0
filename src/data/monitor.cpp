#include "data/monitor.h"

namespace {
MonitorSql g_monitor;
thread_local bool g_dentro = false;
} // namespace

void setMonitorSql(MonitorSql monitor)
{
    g_monitor = std::move(monitor);
}

void anotaMonitorSql(const Database &db, const QString &sql)
{
    // A monitor that itself reads the database must not trace its own reading.
    if (!g_monitor || g_dentro) return;
    g_dentro = true;
    try {
        g_monitor(db, sql);
    } catch (...) {
    }
    g_dentro = false;
}
