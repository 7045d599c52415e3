/*
 * Each Write call resolves the path again through FileName, so a changed XDG_STATE_HOME takes
 * effect on the next line, and it creates the folder before every append.
 */
#include "host/workstation/HostLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korva::host {

QString THostLog::FileName() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/korva/workstation.log");
}

void THostLog::Write(const QString& text) {
  const QString name = FileName();
  QDir().mkpath(QFileInfo(name).path());
  // A missing file has size 0, so the first write never rotates. The old ".1" is removed first
  // because QFile::rename does not overwrite an existing target.
  if (QFileInfo(name).size() > 1024 * 1024) {
    QFile::remove(name + QStringLiteral(".1"));
    QFile::rename(name, name + QStringLiteral(".1"));
  }
  QFile file(name);
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text;
  // This keeps a multi-line message on one log line, e.g. "a\nb" becomes "a | b".
  line.replace(QLatin1Char('\n'), QStringLiteral(" | "));
  file.write(line.toUtf8() + '\n');
}

}  // namespace korva::host
