// The counted interfaces keep the order a separately built host or provider relies
// on: the three counting operations in the first places of the table of operations,
// then each interface's own operations in declaration order, with nothing (such as
// a destructor) in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "db/DBInterfaces.h"
#include "persist/BaseDBObject.h"
#include "plugin/HostInterfaces.h"

namespace korva {
namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kItaniumVirtualPointers = true;
#else
constexpr bool kItaniumVirtualPointers = false;  // the virtual bit lives elsewhere
#endif

// The place of a virtual operation in its class's table: a pointer to a virtual
// member holds one plus the operation's byte offset in the table.
template <class Member>
std::uintptr_t Place(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(void*));
  std::uintptr_t words[2];
  std::memcpy(words, &member, sizeof words);
  return (words[0] - 1) / sizeof(void*);
}

struct PlaceCase {
  const char* name;
  std::uintptr_t place;
  std::uintptr_t expected;  // 0 to 2: counting; then 2 + the operation's number
};

TEST(InterfaceLayout, OperationsKeepTheirPlaces) {
  if (!kItaniumVirtualPointers) GTEST_SKIP() << "pointer layout of another ABI";
  const PlaceCase cases[] = {
      {"IInterface::QueryInterface", Place(&IInterface::QueryInterface), 0},
      {"IInterface::AddRef", Place(&IInterface::AddRef), 1},
      {"IInterface::Release", Place(&IInterface::Release), 2},
      {"IWinMain::GetChildOwner", Place(&IWinMain::GetChildOwner), 3},
      {"IWinMain::GetCurrentUser", Place(&IWinMain::GetCurrentUser), 7},
      {"IWinMain::GetPrintService", Place(&IWinMain::GetPrintService), 11},
      {"IWinMain::GetSysParams", Place(&IWinMain::GetSysParams), 13},
      {"IWinMain::GetNumberingRule", Place(&IWinMain::GetNumberingRule), 21},
      {"IWinMain::MDIChildDeactivate", Place(&IWinMain::MDIChildDeactivate), 27},
      // not counted: the host's own operations from the first place, the batch after them
      {"IPrintService::SetParam", Place(&IPrintService::SetParam), 0},
      {"IPrintService::PrintReport", Place(&IPrintService::PrintReport), 1},
      {"IPrintService::BeginBatch", Place(&IPrintService::BeginBatch), 2},
      {"IPrintService::CancelBatch", Place(&IPrintService::CancelBatch), 4},
      {"IDBStatement::ReservedCall1", Place(&IDBStatement::ReservedCall1), 3},
      {"IDBStatement::AddSQL", Place(&IDBStatement::AddSQL), 16},
      {"IDBConnection::CommitTrans", Place(&IDBConnection::CommitTrans), 3},
      {"IDBConnection::BeginTrans", Place(&IDBConnection::BeginTrans), 21},
      {"IDBOperator::ReservedCall1", Place(&IDBOperator::ReservedCall1), 3},
      {"IDBOperator::SetStatementTag", Place(&IDBOperator::SetStatementTag), 29},
      {"IBaseDBObjectIntf::UpdateFields", Place(&IBaseDBObjectIntf::UpdateFields), 3},
      {"IBaseDBObjectIntf::Update", Place(&IBaseDBObjectIntf::Update), 24},
      {"TBaseDBConnPool::CreateOperator", Place(&TBaseDBConnPool::CreateOperator), 3},
  };
  for (const PlaceCase& c : cases) EXPECT_EQ(c.place, c.expected) << c.name;
}

}  // namespace
}  // namespace korva
