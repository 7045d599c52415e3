// Window classes for the load test until the library offers a real one.
#include "common/Format.h"
#include "db/DBConnPool.h"
#include "db/DataSet.h"
#include "plugin/DLLExports.h"
#include "plugin/MDIChild.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {
class TfrmPlaceholder : public TMDIChild {
 public:
  static constexpr const char* kClassName = "TfrmPlaceholder";
  using TMDIChild::TMDIChild;
};

// Reads the row count of table T through the module's own pool (configured beside
// the module) and shows it as its caption, so the module holds an open connection.
class TfrmPoolProbe : public TMDIChild {
 public:
  static constexpr const char* kClassName = "TfrmPoolProbe";
  explicit TfrmPoolProbe(IWinMain* winMain) : TMDIChild(winMain) {
    TIntfPtr<IDBOperator> op = TSingleComm::Instance().Pool()->CreateOperator();
    op->Connect(CurrentThreadID());
    TDataSet* ds = op->OpenSQL("select count(*) from T");
    setWindowTitle(QString::fromStdString(Format("rows %d", ds->Fields(0).AsInteger())));
  }
};
}  // namespace

void RegisterModuleClasses() {
  exports::RegisterMDIChild("TfrmPlaceholder", ClassRef<TfrmPlaceholder>());
  exports::RegisterMDIChild("TfrmPoolProbe", ClassRef<TfrmPoolProbe>());
}

}  // namespace korva
