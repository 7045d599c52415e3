// The workstation's log of errors: one line per error with its time, in
// $XDG_STATE_HOME/korva/workstation.log (~/.local/state/korva/ when unset). The file
// is started afresh, the old one kept as workstation.log.1, once it passes 1 MB.
// Writing never fails loudly: a log that cannot be written is skipped.
#pragma once

#include <QString>

namespace korva::host {

class THostLog {
 public:
  static QString FileName();
  static void Write(const QString& text);
};

}  // namespace korva::host
