// Widget tests of the workstation: the test program's application object is the
// workstation's own (see WorkstationTestMain.cpp); each test gets a demo database
// copied from one made once per run, the workstation's pool on it, and the
// workstation's message boxes recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "db/DBConnPool.h"
#include "host/DemoDatabase.h"
#include "host/workstation/HostMessages.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

namespace korva::host::test {

struct TRecordedBox {
  TMessageKind kind;
  std::string text;
};

// A demo database of 30 examinees at `path`, copied from one made once per run.
inline void CopyDemoDatabase(const std::string& path) {
  namespace fs = std::filesystem;
  static korva::test::TempDir made;
  static const std::string source = [] {
    const std::string file = made.File("demo.db");
    CreateDemoDatabase(file, 30, 1);
    return file;
  }();
  fs::copy_file(source, path, fs::copy_options::overwrite_existing);
}

class WorkstationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("demo.db");
    CopyDemoDatabase(path_);
    pool_ = TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path_, "", "", "embedded", 1, 4);
    THostMessages::SetHandler([this](TMessageKind kind, const QString& text) {
      boxes_.push_back({kind, text.toStdString()});
      return answer_;
    });
  }
  void TearDown() override {
    korva::test::CancelModalWatches();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    THostMessages::SetHandler({});
    TDBConnPool::ReleaseInstance();
  }

  std::string LastBox() const { return boxes_.empty() ? std::string() : boxes_.back().text; }

  korva::test::TempDir dir_;
  std::string path_;
  TDBConnPool* pool_ = nullptr;
  std::vector<TRecordedBox> boxes_;
  bool answer_ = true;
};

}  // namespace korva::host::test
