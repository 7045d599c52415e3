#include "common/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"
#include "common/Exceptions.h"

namespace korva {
namespace {

// Sets (or unsets) an environment variable for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogTest : public testing::Test {
 protected:
  void SetUp() override { TLog::Reopen(); }
  void TearDown() override { TLog::Reopen(); }
  test::TempDir dir_;
};

TEST_F(LogTest, FolderFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> logDir, state, home;
    std::string folder;
  } cases[] = {
      {"/srv/logs", "/state", "/home/u", "/srv/logs"},
      {std::nullopt, "/state", "/home/u", "/state/korva"},
      {"", "/state", "/home/u", "/state/korva"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/state/korva"},
      {std::nullopt, "", "/home/u", "/home/u/.local/state/korva"},
  };
  for (const Case& c : cases) {
    ScopedEnv logDir("KORVA_LOG_DIR", c.logDir), state("XDG_STATE_HOME", c.state),
        home("HOME", c.home);
    EXPECT_EQ(TLog::Folder(), c.folder);
    EXPECT_EQ(TLog::FileName(), c.folder + "/korva.log");
  }
}

// What support needs: the fixed text the user saw, and the engine's words behind it,
// on one line of the file.
TEST_F(LogTest, AReplacedErrorLandsInTheFileWithItsCause) {
  ScopedEnv logDir("KORVA_LOG_DIR", dir_.File("nested/logs"));
  try {
    try {
      throw std::runtime_error("no such table: TJNothing\nat line 1");
    } catch (...) {
      RaiseInsteadWithCause<EDBException>("ExecSQLs 失败");
    }
  } catch (const EDBException&) {
  }
  TLog::Warning("second entry");
  EXPECT_TRUE(TLog::ToFile());
  const std::string text = ReadAll(dir_.File("nested/logs/korva.log"));
  EXPECT_NE(text.find("ExecSQLs 失败: no such table: TJNothing | at line 1\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("second entry"), std::string::npos) << text;
  EXPECT_NE(text.find("error"), std::string::npos) << text;
  // Two entries, two lines: a line break inside a message does not start another.
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 2u) << text;
}

// Entries may quote an examinee's data: a folder the log makes is its user's alone,
// and one the user made keeps its permissions.
TEST_F(LogTest, AFolderItMakesIsPrivateAndAnExistingOneKeepsItsPermissions) {
  namespace fs = std::filesystem;
  {
    ScopedEnv logDir("KORVA_LOG_DIR", dir_.File("made"));
    TLog::Info("entry");
    EXPECT_EQ(fs::status(dir_.File("made")).permissions(), fs::perms::owner_all);
  }
  TLog::Reopen();
  fs::create_directories(dir_.File("shared"));
  const fs::perms chosen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
  fs::permissions(dir_.File("shared"), chosen, fs::perm_options::replace);
  ScopedEnv logDir("KORVA_LOG_DIR", dir_.File("shared"));
  TLog::Info("entry");
  EXPECT_TRUE(TLog::ToFile());
  EXPECT_EQ(fs::status(dir_.File("shared")).permissions(), chosen);
}

TEST_F(LogTest, AFolderThatCannotBeMadeFallsBackToStandardErrorSilently) {
  const std::string blocker = dir_.Write("file", "not a folder");
  ScopedEnv logDir("KORVA_LOG_DIR", blocker + "/logs");
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(TLog::Error("the work goes on"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(TLog::ToFile());
  EXPECT_NE(err.find("the work goes on"), std::string::npos) << err;
  EXPECT_EQ(err.find("LOG ERROR"), std::string::npos) << err;  // no complaint about itself
}

}  // namespace
}  // namespace korva
