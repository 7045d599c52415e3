/*
 * Parse walks the arguments after the program name and fills one field per option. An option that
 * takes a value consumes the next argument through the value lambda, which advances the loop index
 * past it.
 */
#include "host/workstation/WorkstationOptions.h"

namespace korva::host {

TWorkstationOptions TWorkstationOptions::Parse(const QStringList& arguments) {
  TWorkstationOptions o;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    auto value = [&]() -> QString {
      // For example, "--db" given as the last argument raises TUsageError.
      if (i + 1 >= arguments.size()) throw TUsageError(arg.toStdString() + " needs a value");
      return arguments[++i];
    };
    // A repeated option overwrites the earlier value, except --open, which appends each class.
    if (arg == QStringLiteral("--plugin"))
      o.plugin = value();
    else if (arg == QStringLiteral("--db"))
      o.db = value();
    else if (arg == QStringLiteral("--user"))
      o.user = value();
    else if (arg == QStringLiteral("--open"))
      o.open << value();
    else if (arg == QStringLiteral("--host-pool"))
      o.hostPool = true;
    else if (arg == QStringLiteral("--quit"))
      o.quit = true;
    else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
      o.help = true;
    else
      throw TUsageError("unknown argument " + arg.toStdString());
  }
  // Checked after the loop, so --quit and --user may come in either order.
  if (o.user.isEmpty() && o.quit) throw TUsageError("--quit needs --user");
  return o;
}

}  // namespace korva::host
