#pragma once
// Creating a clinic database from the installation scripts.
#include "database.h"

#include <QStringList>
#include <climits>

/// Splits an SQL script into statements: ';' ends a statement, "SET TERM x ;" changes the
/// terminator for procedure bodies, comments and quoted texts are respected.
QStringList splitSqlScript(const QString &script);

/// The statement without its comments (quoted texts kept as they are).
QString sqlSinComentarios(const QString &sql);

/// The folder of the installation files: $QUELMAR_INSTALL, else "install" beside the executable
/// or one level up, else the source tree's folder.
QString installDir();

/// Creates an empty database (UTF-8, page size 8192) at loc. Throws DbError naming the path.
void createEmptyDatabase(const DbLocation &loc, const QString &user, const QString &password);

/// Switches synchronous writes of a database on (safe: what a clinic runs) or off (fast, for
/// building a database). Throws DbError.
void setForcedWrites(const DbLocation &loc, const QString &user, const QString &password, bool on);

/// Builds the schema on a new, open database: every install/sql/*.sql script in name order, one
/// committed statement at a time (the first release's schema, version 1), then the upgrade
/// steps of install/sql/upgrade up to version `hasta` (default: all of them; see esquema.h).
/// Throws DbError naming the script and the statement that failed.
void runInstallScripts(Database &db, const QString &sqlDir, int hasta = INT_MAX);
