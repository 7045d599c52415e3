// korva-workstation: the graphical host. Logs a user in, loads the plug-in through
// its four exports and opens the windows it offers in an MDI main window.
// Exit codes: 0 ended normally, 1 no database, log-in refused, or --quit with a
// failure, 2 bad usage.
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

#include "db/DBConnPool.h"
#include "host/HostPassword.h"
#include "host/workstation/HostMessages.h"
#include "host/workstation/LoginDialog.h"
#include "host/workstation/WorkstationApplication.h"
#include "host/workstation/WorkstationDatabase.h"
#include "host/workstation/WorkstationOptions.h"
#include "host/workstation/WorkstationWindow.h"

namespace {

using namespace korva;
using namespace korva::host;

// One line of standard input; typed without echo on a terminal.
std::string ReadPassword() {
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    std::cerr << "密码: " << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A scripted start reports on standard error; an interactive one in a box.
void Fail(bool scripted, const QString& text) {
  if (scripted)
    std::cerr << text.toStdString() << "\n";
  else
    THostMessages::Error(nullptr, text);
}

}  // namespace

int main(int argc, char** argv) {
  // Parsed before Qt sees them: Qt would take "--plugin" as its own option.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  int qtArgc = 1;
  TWorkstationApplication app(qtArgc, argv);
  TWorkstationOptions options;
  try {
    options = TWorkstationOptions::Parse(arguments);
  } catch (const TWorkstationOptions::TUsageError& e) {
    std::cerr << "korva-workstation: " << e.what() << "\n" << TWorkstationOptions::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << TWorkstationOptions::kUsage;
    return 0;
  }
  const bool scripted = !options.user.isEmpty();
  if (options.quit)  // nobody is there to close a box
    THostMessages::SetHandler([](TMessageKind, const QString& text) {
      std::cerr << "提示: " << text.toStdString() << "\n";
      return true;
    });
  const QString pluginPath = options.plugin.isEmpty()
                                 ? app.applicationDirPath() + QStringLiteral("/Korva_ReCheck.so")
                                 : options.plugin;

  TDBConnPool* pool = TDBConnPool::GetDBConnPool();
  try {
    if (!options.db.isEmpty())
      TWorkstationDatabase::OpenFile(*pool, options.db);
    else
      TWorkstationDatabase::OpenConfigured(*pool, QFileInfo(pluginPath).absolutePath());
  } catch (const std::exception& e) {
    Fail(scripted, QStringLiteral("无法打开数据库:\n%1").arg(QString::fromUtf8(e.what())));
    return 1;
  }
  const auto checker = [pool](const std::string& user, const std::string& password) {
    return THostPassword::Check(*pool, user, password);
  };

  std::string user;
  if (scripted) {
    user = options.user.toStdString();
    bool accepted = false;
    try {
      accepted = checker(user, ReadPassword());
    } catch (const std::exception& e) {
      Fail(true, QStringLiteral("无法检查用户:\n%1").arg(QString::fromUtf8(e.what())));
      return 1;
    }
    if (!accepted) {
      Fail(true, QStringLiteral("用户名或密码错误。"));
      return 1;
    }
  } else {
    TLoginDialog login(checker);
    if (login.exec() != QDialog::Accepted) return login.Locked() ? 1 : 0;
    user = login.UserName();
  }

  TWorkstationWindow window(*pool, user);
  window.show();
  // With --db the plug-in must see the same database: it gets the workstation's pool.
  bool ok = window.LoadPlugin(pluginPath, options.hostPool || !options.db.isEmpty());
  for (const QString& name : options.open) ok = window.OpenWindow(name) != nullptr && ok;
  if (options.quit) {
    QCoreApplication::processEvents();
    std::cout << "database: " << pool->GetDBName() << "\nclasses:";
    if (window.Plugin().IsLoaded())
      for (const QString& name : window.Plugin().ClassNames()) std::cout << " " << name.toStdString();
    std::cout << "\nopen:";
    for (QWidget* w : window.OpenWindows()) std::cout << " " << w->windowTitle().toStdString();
    std::cout << "\n";
    return ok ? 0 : 1;
  }
  return app.exec();
}
