/*
 * Caches the HostSysParams rows as name-value pairs in ParamOrder and writes single values back
 * through the same operator, reading the list again after each write.
 */
#include "host/HostSysParams.h"

#include "common/Format.h"
#include "host/HostDb.h"

namespace korva::host {

THostSysParams::THostSysParams(TBaseDBConnPool& pool) : db_(ConnectOperator(pool)) { Reload(); }

void THostSysParams::Reload() {
  TDataSet* rows =
      db_->OpenSQL("select ParamName, ParamValue from HostSysParams order by ParamOrder");
  // The rows go into a local list that is moved in only after the read completes, so a read that
  // throws leaves the previous list in place.
  std::vector<std::pair<std::string, std::string>> params;
  for (; !rows->Eof(); rows->Next())
    params.emplace_back(rows->Fields(0).AsString(), rows->Fields(1).AsString());
  db_->CloseQuery();
  params_ = std::move(params);
}

void THostSysParams::SetValue(const std::string& name, const std::string& value) {
  InTransaction(*db_, [&] {
    TDataSet* rows = db_->OpenSQL(FormatSQL(
        "select min(ParamOrder) from HostSysParams where ParamName = '%s'", name));
    // min() always yields one row. It is null when no parameter has this name, and it picks the
    // first of any duplicate names.
    const bool exists = !rows->Fields(0).IsNull();
    const int order = rows->Fields(0).AsInteger();
    db_->CloseQuery();
    if (exists) {
      db_->ExecSQL(FormatSQL("update HostSysParams set ParamValue = '%s' where ParamOrder = %d",
                             value, order));
    } else {
      // The new order is one past the highest, or 1 on an empty table: with orders 1 to 5 the
      // parameter gets 6.
      db_->ExecSQL(FormatSQL(
          "insert into HostSysParams (ParamOrder, ParamName, ParamValue) select "
          "coalesce(max(ParamOrder), 0) + 1, '%s', '%s' from HostSysParams",
          name, value));
    }
  });
  // Reading the list after the transaction makes Name and Value show the stored change.
  Reload();
}

const std::pair<std::string, std::string>& THostSysParams::At(int index) const {
  if (index < 0 || index >= Count())
    throw EHostError(Format("System parameter index %d out of range (%d parameters)", index,
                            Count()));
  return params_[static_cast<size_t>(index)];
}

}  // namespace korva::host
