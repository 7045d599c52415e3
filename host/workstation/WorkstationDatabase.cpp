/*
 * The host pool is opened either on a single embedded file or from the plug-in's configuration,
 * and the status-bar names are derived from the pool's schema and database name. A schema equal to
 * "embedded" after trimming, compared with ASCII case ignored, selects the file-based treatment
 * throughout.
 */
#include "host/workstation/WorkstationDatabase.h"

#include <QDir>
#include <QFileInfo>

#include "common/Exceptions.h"
#include "common/Strings.h"
#include "db/XMLCfg.h"

namespace korva::host {
namespace {

bool IsEmbedded(const std::string& schema) { return SameTextAscii(Trim(schema), "embedded"); }

}  // namespace

void TWorkstationDatabase::OpenFile(TBaseDBConnPool& pool, const QString& dbFile) {
  const QFileInfo file(dbFile);
  if (!file.isFile())
    throw EDBException(QStringLiteral("数据库文件不存在: %1").arg(dbFile).toStdString());
  // The absolute path keeps the pool independent of the working folder. User and password are
  // empty, and the pool size is 1 to 4.
  pool.InitPoolWith(file.absoluteFilePath().toStdString(), "", "", "embedded", 1, 4);
}

void TWorkstationDatabase::OpenConfigured(TBaseDBConnPool& pool, const QString& pluginFolder) {
  const QString folder = QDir(pluginFolder).absolutePath();
  const std::unique_ptr<TXMLCfgxmlType> cfg =
      TXMLCfgxmlType::Load((folder + QStringLiteral("/cfg/cfg.config")).toStdString());
  const pugi::xml_node node = cfg->GetDBConnectionPool().Node();
  // The pool reads the configuration node; its values are then read back from the pool and passed
  // to InitPoolWith.
  pool.LoadConfig(&node);
  std::string dbName = pool.GetDBName();
  // For example, "data/k.db" with the folder /opt/p becomes /opt/p/data/k.db. Server database
  // names and absolute paths stay as read.
  if (IsEmbedded(pool.GetSchema()) && QDir::isRelativePath(QString::fromStdString(dbName)))
    dbName = QDir(folder).absoluteFilePath(QString::fromStdString(dbName)).toStdString();
  pool.InitPoolWith(dbName, pool.GetDBUser(), pool.GetPassword(), pool.GetSchema(),
                    pool.GetMinDBPoolSize(), pool.GetMaxDBPoolSize());
}

QString TWorkstationDatabase::DatabaseName(TBaseDBConnPool& pool) {
  const QString name = QString::fromStdString(pool.GetDBName());
  // An embedded database shows only its file name; a server catalogue is shown whole.
  return IsEmbedded(pool.GetSchema()) ? QFileInfo(name).fileName() : name;
}

QString TWorkstationDatabase::EngineName(TBaseDBConnPool& pool) {
  const std::string schema = Trim(pool.GetSchema());
  if (IsEmbedded(schema)) return QStringLiteral("SQLite（嵌入式）");
  // The "odbc:" prefix matches with ASCII case ignored, so "ODBC:MyDsn" gives "ODBC MyDsn". Any
  // other schema is labelled SQL Server with the schema appended.
  if (schema.size() >= 5 && SameTextAscii(schema.substr(0, 5), "odbc:"))
    return QStringLiteral("ODBC %1").arg(QString::fromStdString(schema.substr(5)));
  return QStringLiteral("SQL Server %1").arg(QString::fromStdString(schema));
}

}  // namespace korva::host
