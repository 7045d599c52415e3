// Where the workstation's data lives. With a database file named on the command line
// the host's pool opens that embedded database; otherwise the plug-in's configuration
// file decides, as it does for the plug-in itself: cfg/cfg.config in the plug-in's
// folder (db/XMLCfg), a relative embedded database name taken from that folder.
#pragma once

#include <QString>

#include "db/DBConnPool.h"

namespace korva::host {

class TWorkstationDatabase {
 public:
  // Initialises `pool`. Raises EDBException (missing file, unreadable configuration,
  // a connection refused) with the engine's or the reader's message.
  static void OpenFile(TBaseDBConnPool& pool, const QString& dbFile);
  static void OpenConfigured(TBaseDBConnPool& pool, const QString& pluginFolder);

  // For the status bar: the database (file or catalogue) and the engine.
  static QString DatabaseName(TBaseDBConnPool& pool);
  static QString EngineName(TBaseDBConnPool& pool);
};

}  // namespace korva::host
