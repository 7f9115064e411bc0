#pragma once
// The SQL monitor of the database console: while one is installed, every statement a connection
// runs is handed to it (the connection and the statement's text) before it runs.
#include <QString>
#include <functional>

class Database;

using MonitorSql = std::function<void(const Database &, const QString &)>;
/// Installs the monitor (empty: none). One at a time, on the GUI thread.
void setMonitorSql(MonitorSql monitor);
/// Hands a statement to the monitor when there is one.
void anotaMonitorSql(const Database &db, const QString &sql);
