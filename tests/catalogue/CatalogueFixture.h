// A database holding a small catalogue, and helpers to reach its items. The
// catalogue singleton loads on its first use, so a test may add rows with Exec
// before touching it; it is forgotten after every test.
//
//   000001 血常规   single   化验 30      000010 血液组合 combined 000001;000003;
//   000002 尿常规   single   化验 12.5    000011 肝肾组合 combined 000003;000002;  化验 80
//   000003 肝功能   single   化验 40      000012 内科组合 combined 000010;000004;000007;
//   000004 心电图   single   检查 25      000020 入职套餐 check set 000012;000005;000006;
//   000005 胸片     single   放射 60
//   000006 听力     single   (none) 15
//   000007 视力     single   (none) 10
//   000008 B超      single   Lab 100
//   000009 彩超     single   lab 150
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/BaseItem.h"
#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "support/SchemaDb.h"

namespace korva::test {

class CatalogueTest : public SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    delete TItemManager::AccessInstance(0);
    AddItem(1, "000001", "血常规", 0, "", "化验", 30);
    AddItem(2, "000002", "尿常规", 0, "", "化验", 12.5);
    AddItem(3, "000003", "肝功能", 0, "", "化验", 40);
    AddItem(4, "000004", "心电图", 0, "", "检查", 25);
    AddItem(5, "000005", "胸片", 0, "", "放射", 60);
    AddItem(6, "000006", "听力", 0, "", "", 15);
    AddItem(7, "000007", "视力", 0, "", "", 10);
    AddItem(8, "000008", "B超", 0, "", "Lab", 100);
    AddItem(9, "000009", "彩超", 0, "", "lab", 150);
    AddItem(10, "000010", "血液组合", 1, "000001;000003;", "", 0);
    AddItem(11, "000011", "肝肾组合", 1, "000003;000002;", "化验", 80);
    AddItem(12, "000012", "内科组合", 1, "000010;000004;000007;", "", 0);
    AddItem(13, "000020", "入职套餐", 2, "000012;000005;000006;", "", 0);
  }
  void TearDown() override {
    delete TItemManager::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  void AddItem(int id, const std::string& code, const std::string& name, int type,
               const std::string& items, const std::string& chargeType, double price) {
    Exec(FormatSQL(
        "insert into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, ChargeType, "
        "UnitPrice) values (%d, '%s', '%s', %d, '%s', '%s', %f)",
        id, code, name, type, items, chargeType, price));
  }

  // The catalogue's item with that code; fails the test when there is none.
  static TBaseItem& Cat(const std::string& code) {
    TBaseItem* item = TItemManager::Instance().FindByCode(code);
    if (!item) throw std::runtime_error("no catalogue item " + code);
    return *item;
  }

  // A selection of the given code list, expanded.
  std::unique_ptr<TItem> Selection(const std::string& codes) {
    auto item = std::make_unique<TItem>(*pool_);
    item->ItemsString = codes;
    item->Expand();
    return item;
  }

  static std::vector<std::string> Codes(const std::vector<TBaseItem*>& items) {
    std::vector<std::string> codes;
    for (const TBaseItem* item : items) codes.push_back(item->ItemCode);
    return codes;
  }

  // The message of the error `run` raises; fails the test when nothing is raised.
  template <class E = Exception>
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const E& e) {
      return e.Message();
    }
    ADD_FAILURE() << "no error raised";
    return {};
  }
};

using CodeList = std::vector<std::string>;

}  // namespace korva::test
