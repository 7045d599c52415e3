/*
 * Builds SQL text from GetFields, GetTableName, GetWhere and GetOrderBy and runs it through
 * Operator(). Find keeps its result as the object's data set, and LoadList turns each row of a
 * result into a new instance. NextCode and NextID each read one value from a MAX query.
 */
#include "persist/DBObject.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"

namespace korva {

int TDBObject::Find() {
  try {
    SetDataSet(Operator().OpenSQL(
        Format("Select %s From %s Where %s", GetFields(), GetTableName(), GetWhere())));
    return LoadFromDataSet(GetDataSet());
  } catch (...) {
    // Any failure of the query or of the load is passed on with this prefix in front of its
    // message.
    RethrowWithPrefix("查找错误!\r\n");
  }
}

int TDBObject::Delete(bool) {
  Operator().ExecSQL(Format("Delete %s Where %s", GetTableName(), GetWhere()));
  return -1;
}

TBaseDBObject* TDBObject::NewInstance() {
  throw Exception("This class cannot create items of its own kind");
}

int TDBObject::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  const std::string sql =
      !GetOrderBy().empty()
          ? Format("Select %s from %s Where %s Order By %s", GetFields(), GetTableName(), where,
                   GetOrderBy())
          : Format("Select %s from %s Where %s", GetFields(), GetTableName(), where);
  TDataSet* ds = Operator().OpenSQL(sql);
  int i = 0;
  while (!ds->Eof()) {
    ++i;
    // -1 means no limit. With maxCount 2, the third pass sees i as 3 and stops, so two rows are
    // loaded.
    if (maxCount != -1 && i > maxCount) break;
    // The unique_ptr frees the new item if LoadFromDataSet throws, so the item is handed to the
    // list only after it has loaded.
    std::unique_ptr<TBaseDBObject> item(NewInstance());
    item->LoadFromDataSet(ds);
    list.Add(item.release());
    ds->Next();
  }
  return 0;
}

std::string TDBObject::NextCode(const std::string& templ, const std::string& fieldName) {
  TDataSet* ds = Operator().OpenSQL(
      Format("SELECT CASE WHEN MAX(%s) IS NULL THEN 1 ELSE MAX(%000:s) + 1 END FROM %s",
             fieldName, GetTableName()));
  const std::string digits = std::to_string(ds->Fields(0).AsInteger());
  if (digits.size() >= templ.size()) return digits;
  return templ.substr(0, templ.size() - digits.size()) + digits;
}

int TDBObject::NextID(const std::string& fieldName) {
  TDataSet* ds = Operator().OpenSQL(Format(
      "SELECT CASE WHEN MAX(%s) IS NULL THEN 1 ELSE MAX(Cast(%0:s As Int)) + 1 END FROM %s",
      fieldName, GetTableName()));
  return ds->Fields(0).AsInteger();
}

}  // namespace korva
