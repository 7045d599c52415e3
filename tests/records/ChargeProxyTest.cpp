// The charge holder of a visit keeps copies of the charges it is given.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/Charge.h"
#include "persist/DBObjectList.h"
#include "records/ChargeProxy.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

class ChargeProxyTest : public test::SchemaDbTest {
 protected:
  // Builds one charge for visit B1 with both amounts equal, and hands the released pointer to the
  // list, which holds it from then on.
  void AddCharge(TDBObjectList& list, const std::string& type, double amount) {
    auto c = std::make_unique<TCharge>(*pool_);
    c->BarID = "B1";
    c->ItemName = type;
    c->Rm = amount;
    c->Om = amount;
    c->Rebate = 1;
    c->TestID = 2;
    list.Add(c.release());
  }
};

TEST_F(ChargeProxyTest, SetChargesKeepsCopiesAndWritesNothing) {
  TChargeProxy holder(*pool_);
  // A fresh holder selects by the bar code '-1' and starts with no charges.
  EXPECT_EQ(holder.GetWhere(), "BarId='-1'");
  EXPECT_EQ(holder.Charges.Count(), 0);

  TDBObjectList charges;
  AddCharge(charges, "Lab", 42.5);
  AddCharge(charges, "X-ray", 80);
  holder.SetCharges(charges);
  ASSERT_EQ(holder.Charges.Count(), 2);
  auto* copy = holder.Charges.ItemAs<TCharge>(0);
  // The copy is a separate object whose fields all equal the source's. Changing the source later
  // leaves the copy as it was, and TJCharge stays empty, so SetCharges writes nothing to the
  // database.
  EXPECT_NE(copy, charges.ItemAs<TCharge>(0));
  EXPECT_EQ(copy->BarID, "B1");
  EXPECT_EQ(copy->ItemName, "Lab");
  EXPECT_DOUBLE_EQ(copy->Rm, 42.5);
  EXPECT_DOUBLE_EQ(copy->Om, 42.5);
  EXPECT_DOUBLE_EQ(copy->Rebate, 1);
  EXPECT_EQ(copy->TestID, 2);
  EXPECT_EQ(holder.Charges.ItemAs<TCharge>(1)->ItemName, "X-ray");

  charges.ItemAs<TCharge>(0)->Rm = 1;  // the copies are independent
  EXPECT_DOUBLE_EQ(copy->Rm, 42.5);
  EXPECT_EQ(charges.Count(), 2);
  EXPECT_EQ(Count("TJCharge"), 0);
}

// Each SetCharges replaces the earlier copies, and a null entry in the given list is not copied.
// Passing the holder its own list keeps its one charge, and an empty list clears it.
TEST_F(ChargeProxyTest, SetChargesReplacesEarlierCopies) {
  TChargeProxy holder(*pool_);
  TDBObjectList first;
  AddCharge(first, "Lab", 10);
  AddCharge(first, "X-ray", 20);
  holder.SetCharges(first);

  TDBObjectList second;
  AddCharge(second, "ECG", 30);
  second.Add(nullptr);  // not a charge
  holder.SetCharges(second);
  ASSERT_EQ(holder.Charges.Count(), 1);
  EXPECT_EQ(holder.Charges.ItemAs<TCharge>(0)->ItemName, "ECG");

  holder.SetCharges(holder.Charges);  // its own list keeps it
  EXPECT_EQ(holder.Charges.Count(), 1);
  holder.SetCharges(TDBObjectList());
  EXPECT_EQ(holder.Charges.Count(), 0);
}

}  // namespace
}  // namespace korva
