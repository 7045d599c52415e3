// The configuration file beside the library, read into the pool, and the plug-in
// context's own pool built from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "common/Exceptions.h"
#include "db/DBConnPool.h"
#include "db/DBConnection.h"
#include "db/ModulePath.h"
#include "db/XMLCfg.h"
#include "plugin/SingleComm.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

// Fixture that gives each test a fresh pool singleton, a SQLite file holding table T to connect
// to, and no configuration file until the test writes one.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = ConfigFilePath();
    // Removed first so that a file left by an earlier test cannot be read; the MissingFile case
    // relies on there being none.
    std::filesystem::remove(cfg_);
    db_ = dir_.File("c.db");
    test::MakeSqliteFile(db_, "create table T(x int);");
    // Kept only as a raw pointer; TearDown hands it back through ReleaseInstance rather than
    // deleting it.
    pool_ = TDBConnPool::GetDBConnPool();
  }
  void TearDown() override {
    std::filesystem::remove(cfg_);
    // Both the pool singleton and the context are dropped, so the next test's GetDBConnPool and
    // Instance start with no settings or connections left over.
    TDBConnPool::ReleaseInstance();
    delete TSingleComm::AccessInstance(0);
  }
  void WriteConfig(const std::string& xml) {
    // The cfg folder under the library folder need not exist yet.
    std::filesystem::create_directories(std::filesystem::path(cfg_).parent_path());
    // The temporary stream is destroyed at the end of the statement, which closes and flushes the
    // file before any InitPool reads it.
    std::ofstream(cfg_) << xml;
  }
  std::string Pool(const std::string& attributes) {
    // Wraps the attributes in a single DBConnectionPool element under a cfgxml root, the shape the
    // reader looks for.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfgxml><DBConnectionPool " + attributes +
           "/></cfgxml>";
  }

  test::TempDir dir_;
  std::string cfg_, db_;
  TDBConnPool* pool_ = nullptr;
};

TEST_F(ConfigTest, FileBesideTheLibrary) {
  // The path is the library's folder plus a fixed relative part, not anything under the working
  // directory.
  EXPECT_EQ(cfg_, LibraryFolder() + "cfg/cfg.config");
  EXPECT_NE(cfg_.find("/cfgtest/cfg/cfg.config"), std::string::npos);
}

// Each case pairs a module file name with the folder kept from it, up to and including its last
// separator; a bare name keeps nothing.
TEST(ModuleFolder, ColonRuleAndFolders) {
  struct Case {
    const char* name;
    const char* folder;
  } cases[] = {
      {"/opt/korva/Korva_ReCheck.so", "/opt/korva/"},
      {"\\\\?\\C:\\Korva\\Korva_ReCheck.dll", "C:\\Korva\\"},
      {"C:\\Korva\\Korva_ReCheck.dll", "C:\\Korva\\"},
      {"Korva_ReCheck.so", ""},
      // a colon that is no drive letter's leaves a Linux path whole
      {"/home/korva/a:b/Korva_ReCheck.so", "/home/korva/a:b/"},
      {"/srv/2024:1/x/Korva_ReCheck.so", "/srv/2024:1/x/"},
      {"/mnt/c:/Korva_ReCheck.so", "/mnt/c:/"},
      {"d:\\Korva\\Korva_ReCheck.dll", "d:\\Korva\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(ModuleFolder(c.name), c.folder) << c.name;
}

TEST_F(ConfigTest, AllSixSettingsReachTheConnectionString) {
  WriteConfig(Pool("DBName=\"" + db_ +
                   "\" DBUser=\"sa\" Password=\"p;w}d\" Schema=\"embedded\" MinDBPoolSize=\"1\" "
                   "MaxDBPoolSize=\"3\""));
  // With MinDBPoolSize 1 the pool opens one connection during InitPool, which the count below
  // checks.
  pool_->InitPool();
  EXPECT_EQ(pool_->GetDBName(), db_);
  EXPECT_EQ(pool_->GetDBUser(), "sa");
  EXPECT_EQ(pool_->GetPassword(), "p;w}d");  // used exactly as written
  EXPECT_EQ(pool_->GetSchema(), "embedded");
  EXPECT_EQ(pool_->GetMinDBPoolSize(), 1);
  EXPECT_EQ(pool_->GetMaxDBPoolSize(), 3);
  EXPECT_EQ(pool_->GetConnectionCount(), 1);
  auto conn = pool_->AcquireConnection(CurrentThreadID());
  // The string is read back from the connection the pool handed out, so the checks cover what
  // reaches the driver, not only the stored settings.
  const std::string cs = static_cast<TDBConnection*>(conn.Get())->ConnectionString();
  EXPECT_NE(cs.find("Password=p;w}d;"), std::string::npos);
  EXPECT_NE(cs.find("User ID=sa;"), std::string::npos);
  EXPECT_NE(cs.find("Initial Catalog=" + db_ + ";"), std::string::npos);
  EXPECT_NE(cs.find("Data Source=embedded"), std::string::npos);
}

TEST_F(ConfigTest, MissingFile) {
  pool_->SetDBName("kept");
  try {
    pool_->InitPool();
    FAIL();
  } catch (const EDBException& e) {
    // The message quotes a fixed relative path, not cfg_.
    EXPECT_EQ(e.Message(), "找不到配置文件 .\\cfg\\cfg.config");
  }
  // A failed InitPool leaves the name set beforehand as it was.
  EXPECT_EQ(pool_->GetDBName(), "kept");
}

// The string settings and then MinDBPoolSize are stored before MaxDBPoolSize is converted: a
// missing or empty MaxDBPoolSize still leaves Min at 0 or 2, while an unreadable MinDBPoolSize
// such as "zwei" leaves the -7 set before each run.
TEST_F(ConfigTest, ValuesStoredAsReadUntilAConversionFails) {
  struct Case {
    std::string attributes;
    bool fails;
    int min;           // stored before the failure, or read
    std::string password;
  } cases[] = {
      {"DBName=\"D\" DBUser=\"U\" Schema=\"embedded\" MinDBPoolSize=\"0\" MaxDBPoolSize=\"2\"", false,
       0, ""},
      {"DBName=\"D\" DBUser=\"U\" Password=\"P\" Schema=\"embedded\" MinDBPoolSize=\"0\"", true, 0,
       "P"},
      {"DBName=\"D\" DBUser=\"U\" Password=\"P\" Schema=\"embedded\" MinDBPoolSize=\"2\" "
       "MaxDBPoolSize=\"\"",
       true, 2, "P"},
      {"DBName=\"D\" DBUser=\"U\" Password=\"P\" Schema=\"embedded\" MinDBPoolSize=\"zwei\" "
       "MaxDBPoolSize=\"2\"",
       true, -7, "P"},
  };
  for (const auto& c : cases) {
    WriteConfig(Pool(c.attributes));
    // -7 is a marker that no case writes, so a case expecting -7 shows that Min was never stored.
    pool_->SetMinDBPoolSize(-7);
    if (c.fails) {
      EXPECT_THROW(pool_->InitPool(), EConvertError) << c.attributes;
    } else {
      EXPECT_NO_THROW(pool_->InitPool());
      EXPECT_EQ(pool_->GetConnectionCount(), 0);  // MinDBPoolSize 0 opens nothing
    }
    EXPECT_EQ(pool_->GetDBName(), "D");
    EXPECT_EQ(pool_->GetDBUser(), "U");
    EXPECT_EQ(pool_->GetPassword(), c.password);
    EXPECT_EQ(pool_->GetSchema(), "embedded");
    EXPECT_EQ(pool_->GetMinDBPoolSize(), c.min) << c.attributes;
  }
}

TEST_F(ConfigTest, MalformedFileAndMissingElement) {
  WriteConfig("<cfgxml><DBConnectionPool DBName=\"x\"</cfgxml>");
  // Unparseable XML raises the base Exception rather than EConvertError.
  EXPECT_THROW(pool_->InitPool(), Exception);
  WriteConfig("<cfgxml/>");  // no DBConnectionPool: an element without attributes
  // A missing element is read as one with no attributes, so the first conversion fails.
  EXPECT_THROW(pool_->InitPool(), EConvertError);
  // Nothing was stored because no InitPool in this test has succeeded.
  EXPECT_EQ(pool_->GetDBName(), "");
  // the message says what is missing where
  const struct {
    const char* text;
    const char* says;
  } missing[] = {
      {"<cfgxml/>", "配置文件中没有 DBConnectionPool 元素"},
      {"<cfgxml><DBConnectionPool DBName=\"x\"/></cfgxml>", "DBConnectionPool 元素缺少属性 M"},
  };
  // The expected text stops at "M", so it matches whichever of MinDBPoolSize or MaxDBPoolSize the
  // message names.
  for (const auto& c : missing) {
    WriteConfig(c.text);
    try {
      pool_->InitPool();
      ADD_FAILURE() << c.text;
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(ConfigTest, GivenElementDoesNotTouchTheFile) {
  pugi::xml_document doc;
  doc.load_string("<DBConnectionPool DBName=\"E\" MinDBPoolSize=\"0\" MaxDBPoolSize=\"1\"/>");
  pugi::xml_node element = doc.first_child();
  // Reads the settings from the given element instead of the configuration file, so no file is
  // needed.
  pool_->LoadConfig(&element);  // no file exists
  EXPECT_EQ(pool_->GetDBName(), "E");
  EXPECT_EQ(pool_->GetMaxDBPoolSize(), 1);
  EXPECT_FALSE(element.attribute("Password"));  // the caller's element stays as it was
}

TEST_F(ConfigTest, ContextCreatesItsOwnPoolOnceAndRetriesAfterAFailure) {
  TSingleComm& context = TSingleComm::Instance();
  // With no file, the context's pool creation fails with the pool's error and leaves no pool
  // behind.
  EXPECT_THROW(context.Pool(), EDBException);  // no file yet
  EXPECT_EQ(context.PoolIfAny(), nullptr);
  WriteConfig(Pool("DBName=\"" + db_ +
                   "\" Schema=\"embedded\" MinDBPoolSize=\"1\" MaxDBPoolSize=\"2\""));
  // Once the file exists, the same call creates and initialises the pool, and that pool is the
  // pool singleton at index 0.
  TDBConnPool* own = static_cast<TDBConnPool*>(context.Pool());
  EXPECT_EQ(own, TDBConnPool::AccessInstance(0));
  EXPECT_EQ(own->GetConnectionCount(), 1);
  // A second call returns the stored pool rather than building another.
  EXPECT_EQ(context.Pool(), own);
  EXPECT_EQ(own->GetConnectionCount(), 1);  // initialised once
}

}  // namespace
}  // namespace korva
