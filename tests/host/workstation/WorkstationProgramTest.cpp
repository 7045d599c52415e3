// korva-workstation run as a program, logging in from standard input.
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "host/workstation/WorkstationFixture.h"

namespace korva::host::test {
namespace {

// Outcome of one program run: the exit code, or -1 when the process did not exit normally, plus
// all captured standard output and error.
struct TRun {
  int code = -1;
  std::string out, err;
};

class WorkstationProgramTest : public WorkstationTest {
 protected:
  // Starts the workstation binary with `args` and writes `input` to its standard input. Closing
  // the write channel afterwards lets a program reading a password line meet end of input; with
  // empty input it meets it at once. Waits up to 60 seconds for the exit.
  TRun Run(const QStringList& args, const QByteArray& input) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt is sent to the offscreen platform, and the state and config folders are pointed into the
    // fixture's temporary folder, so a run neither needs a display nor reads or writes the user's
    // own settings.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_STATE_HOME", QString::fromStdString(dir_.File("state")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.File("config")));
    p.setProcessEnvironment(env);
    p.start(KORVA_WORKSTATION, args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    // A crash yields -1, which no case expects, so it fails the exit-code check.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }
  QString Db() const { return QString::fromStdString(path_); }
};

TEST_F(WorkstationProgramTest, LogsInWithThePasswordFromStandardInput) {
  // --user comes last so each case only appends the user name.
  const QStringList open = {"--db", Db(), "--plugin", KORVA_PROBE_MODULE, "--open",
                            "TfrmPlaceholder", "--quit", "--user"};
  struct Case {
    QString user;
    QByteArray input;
    int code;
  };
  // Both "\n" and "\r\n" endings are accepted. A short password, another user's password, no input
  // at all and an unknown user each exit with 1.
  const Case cases[] = {
      {"admin", "admin123\n", 0},
      {"nurse", "nurse123\r\n", 0},
      {"admin", "admin12\n", 1},
      {"admin", "nurse123\n", 1},
      {"admin", "", 1},
      {"nobody", "admin123\n", 1},
  };
  for (const Case& c : cases) {
    const TRun run = Run(open + QStringList{c.user}, c.input);
    EXPECT_EQ(run.code, c.code) << c.user.toStdString() << " " << c.input.toStdString() << run.err;
    // On success standard output has three lines: the database path, the loaded class names
    // separated by spaces, and the opened window's title. A failure prints nothing there and puts
    // the login message on standard error.
    if (c.code == 0) {
      EXPECT_EQ(run.out, "database: " + path_ + "\nclasses: TfrmPlaceholder TfrmPoolProbe\n"
                         "open: MDIChild\n");
    } else {
      EXPECT_NE(run.err.find("用户名或密码错误。"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// The plug-in beside the program is the library itself, offering the re-check window.
TEST_F(WorkstationProgramTest, OpensTheLibrarysReCheckWindow) {
  // With no --plugin, the class list holds only TfrmReCheck and the opened line shows that
  // window's title.
  const TRun run = Run({"--db", Db(), "--open", "TfrmReCheck", "--user", "admin", "--quit"},
                       "admin123\n");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "database: " + path_ + "\nclasses: TfrmReCheck\nopen: 复检\n");
}

TEST_F(WorkstationProgramTest, FailuresAreClearAndAPluginFailureLeavesItRunning) {
  TRun run = Run({"--db", QString::fromStdString(dir_.File("none.db")), "--user", "admin", "--quit"},
                 "admin123\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("数据库文件不存在"), std::string::npos) << run.err;

  const std::string missing = dir_.File("nowhere/Korva_ReCheck.so");
  // A missing plug-in file still leads to the empty "classes:" and "open:" lines being printed, so
  // the program carries on to the end, though it exits with 1 and reports both errors.
  run = Run({"--db", Db(), "--plugin", QString::fromStdString(missing), "--open", "TfrmReCheck",
             "--user", "admin", "--quit"},
            "admin123\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("找不到插件文件 " + missing), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("插件未加载，无法打开窗口 TfrmReCheck。"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("classes:\nopen:\n"), std::string::npos) << run.out;

  // The plug-in loads here but does not offer the class, which is a separate message.
  run = Run({"--db", Db(), "--plugin", KORVA_PROBE_MODULE, "--open", "TfrmNothing", "--user",
             "admin", "--quit"},
            "admin123\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("插件没有提供窗口类 TfrmNothing。"), std::string::npos) << run.err;

  // An unknown argument exits with 2, distinct from the 1 used for runtime failures, and prints
  // the usage text.
  run = Run({"--frobnicate"}, "");
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("unknown argument --frobnicate"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("usage: korva-workstation"), std::string::npos);
}

// Without --db the plug-in's configuration decides, a relative database name taken
// from the plug-in's folder, not from the program's or the working folder.
TEST_F(WorkstationProgramTest, WithoutADatabaseFileThePluginsConfigurationDecides) {
  namespace fs = std::filesystem;
  const std::string module = dir_.File("site/Korva_ReCheck.so");
  fs::create_directories(dir_.File("site/data"));
  fs::copy_file(KORVA_PROBE_MODULE, module);
  fs::copy_file(path_, dir_.File("site/data/centre.db"));
  // The configuration names the database relative, "data/centre.db", and the expected path lies
  // under site/, the plug-in's folder.
  dir_.Write("site/cfg/cfg.config",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfgxml><DBConnectionPool "
             "DBName=\"data/centre.db\" DBUser=\"\" Password=\"\" Schema=\"embedded\" "
             "MinDBPoolSize=\"1\" MaxDBPoolSize=\"4\"/></cfgxml>");
  // Runs once without and once with --host-pool; both must reach the same database through the
  // plug-in's configuration.
  for (const QStringList& pool : {QStringList{}, QStringList{"--host-pool"}}) {
    const TRun run = Run(QStringList{"--plugin", QString::fromStdString(module), "--open",
                                     "TfrmPlaceholder", "--user", "admin", "--quit"} + pool,
                         "admin123\n");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "database: " + dir_.File("site/data/centre.db") +
                           "\nclasses: TfrmPlaceholder TfrmPoolProbe\nopen: MDIChild\n");
  }

  // With neither --db nor a configuration file, opening the database fails and both reasons are
  // reported.
  fs::remove(dir_.File("site/cfg/cfg.config"));
  const TRun run = Run({"--plugin", QString::fromStdString(module), "--user", "admin", "--quit"},
                       "admin123\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("无法打开数据库"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("找不到配置文件"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korva::host::test
