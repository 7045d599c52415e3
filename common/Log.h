// The one log of the library and of the host programs (the terminal workstation, the
// graphical workstation, the plug-in inside it): errors that reach support, each with
// the engine's cause, one line each with its time, level, program and process id.
//
// The file is <folder>/korva.log, where the folder is $KORVA_LOG_DIR when set (tests
// and installations that keep logs elsewhere), else $XDG_STATE_HOME/korva, else
// ~/.local/state/korva. Past 2 MB it is rotated (korva.1.log ... korva.3.log kept).
// Every line is flushed as it is written, so a crash loses none.
//
// Logging never fails the caller: a folder that cannot be made or a file that cannot
// be opened sends the lines to standard error instead, and a line that cannot be
// written is dropped, both silently. Line breaks inside a message are written as
// " | ", so one entry stays one line.
//
// All copies of this unit in a process (the workstation and the plug-in it loads)
// write through one logger; calls from any thread are safe.
#pragma once

#include <string>
#include <string_view>

namespace korva {

class TLog {
 public:
  static void Error(std::string_view message);
  static void Warning(std::string_view message);
  static void Info(std::string_view message);

  // The folder and the file the log goes to as the environment says now.
  static std::string Folder();
  static std::string FileName();
  // True when lines go to the file (false: to standard error).
  static bool ToFile();

  // Forgets the open log: the next line opens it afresh where the environment then
  // says (a test that moves KORVA_LOG_DIR).
  static void Reopen();

  TLog() = delete;
};

}  // namespace korva
