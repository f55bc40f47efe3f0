// The store's schema: the SQL files of store/sql, built into the program, applied in order by
// db-init; each file is one version, recorded in the table korvex_schema.
#pragma once

#include "StoreConnection.h"

#include <QString>

// The schema version this program reads and writes: its last SQL file's.
int StoreSchemaVersion();

// Creates the schema, or brings an older one up to this program's version, in one transaction;
// a database already at this version is left as it is. what: what it did, or why not.
bool InitStoreSchema(TStoreConnection& connection, QString& what, TStoreFault& fault);

// True when the database holds this program's schema version; else the fault (schema, or the
// connection's) and why.
bool CheckStoreSchema(TStoreConnection& connection, QString& why, TStoreFault& fault);
