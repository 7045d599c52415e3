// A fixture for widget tests: a demo database (copied from one made once per build of
// the test program), the library's pool on it, the real host services logged in as
// "admin" and handed to the plug-in context, and the message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "catalogue/ItemManager.h"
#include "db/DBConnPool.h"
#include "host/DemoDatabase.h"
#include "host/HostWinMain.h"
#include "plugin/SingleComm.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva::test {

// A demo database of `persons` examinees at `path`. The first request of a build of
// the program creates it under the temp folder; later ones copy that file.
inline void CopyDemoDatabase(const std::string& path, int persons = 60, unsigned seed = 1) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto stamp = fs::last_write_time("/proc/self/exe", ec).time_since_epoch().count();
  const fs::path made = fs::temp_directory_path() /
                        ("korva-ui-demo-" + std::to_string(persons) + "-" + std::to_string(seed) +
                         "-" + std::to_string(stamp) + ".db");
  if (!fs::exists(made)) {
    TempDir scratch;
    const std::string fresh = scratch.File("demo.db");
    host::CreateDemoDatabase(fresh, persons, seed);
    fs::copy_file(fresh, made.string() + ".part", fs::copy_options::overwrite_existing);
    fs::rename(made.string() + ".part", made);  // atomic: parallel tests never see half a file
  }
  fs::copy_file(made, path, fs::copy_options::overwrite_existing);
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    path_ = dir_.File("demo.db");
    CopyDemoDatabase(path_);
    pool_ = TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path_, "", "", "embedded", 0, 8);
    TSingleComm::Instance().SetPool(pool_);
    host_ = new host::THostWinMain(*pool_, "admin");
    TSingleComm::Instance().SetWinMain(host_.Get());
  }
  void TearDown() override {
    CancelModalWatches();
    QApplication::processEvents();
    host_.Reset();
    delete TItemManager::AccessInstance(0);
    delete TSingleComm::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
  }

  // The first column of the first row, as text; empty when there is none.
  std::string Query(const std::string& sql) { return QueryText(path_, sql); }
  int Count(const std::string& from, const std::string& where = "1=1") {
    return std::stoi(Query("select count(*) from " + from + " where " + where));
  }

  TempDir dir_;
  std::string path_;
  TDBConnPool* pool_ = nullptr;
  TIntfPtr<host::THostWinMain> host_;
  MessageRecorder boxes_;
};

}  // namespace korva::test
