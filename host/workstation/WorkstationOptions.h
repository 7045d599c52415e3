// The workstation's command line.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace korva::host {

// A plain value holder filled by Parse; a default-built one has empty strings and false flags.
class TWorkstationOptions {
 public:
  // The help and usage text.
  static constexpr const char* kUsage =
      "usage: korva-workstation [--plugin PATH] [--db FILE] [--host-pool] [--user NAME]\n"
      "                         [--open CLASS]... [--quit]\n"
      "  --plugin PATH  the plug-in (default: Korva_ReCheck.so beside the program)\n"
      "  --db FILE      an embedded database file (default: the plug-in's cfg/cfg.config);\n"
      "                 the plug-in then works on the workstation's pool\n"
      "  --host-pool    hand the workstation's pool to the plug-in (always with --db)\n"
      "  --user NAME    log in as NAME with the password read from standard input\n"
      "  --open CLASS   open a window of the class after logging in\n"
      "  --quit         print the database, the offered classes and the open windows, then\n"
      "                 end (for scripts)\n";

  // Deriving from runtime_error lets callers catch usage mistakes apart from other errors.
  struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // `arguments` as QCoreApplication::arguments(), the program first. Raises
  // TUsageError for an unknown option or a missing value.
  static TWorkstationOptions Parse(const QStringList& arguments);

  // Empty when --plugin is not given; Parse itself applies no default.
  QString plugin;
  QString db;
  QString user;
  // One entry per --open, in command-line order.
  QStringList open;
  // Set only by --host-pool; Parse does not tie it to --db.
  bool hostPool = false;
  bool quit = false;
  bool help = false;
};

}  // namespace korva::host
