// One re-check rule, a row of TJReCheckItemRecords: when an item of reCheckItemcodes
// needs re-examination, the items of CheckItemNames (codes, each followed by ";")
// are examined instead; the rule with the lowest PRI wins. The caller sets the where
// clause before Find, FindFirstByPriority and Delete. Objects made by LoadList are
// owned by the list they are put in.
#pragma once

#include <string>

#include "persist/DBObject.h"

namespace korva {

class TReCheckItemRecord : public TDBObject {
 public:
  TReCheckItemRecord();
  explicit TReCheckItemRecord(TBaseDBConnPool& pool);
  ~TReCheckItemRecord() override;

  void InitObject() override;
  // Deletes the rows of the where clause; 0.
  int Delete(bool useTransaction) override;
  // The first row of the where clause in table order; 0 found, -1 not found (the
  // properties then keep their values).
  int Find() override;
  // Writes a new rule; the ID the database gives it is not read back. 0.
  int Insert(bool useTransaction) override;
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Empties `list` and appends one rule per row in ascending PRI (at most maxCount
  // unless -1). 0; -1 when the batch reports failure (the list is then untouched).
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;
  // Rewrites the rule's row, selected by ID. 0.
  int Update(bool useTransaction) override;

  // As Find, reading the matching rule with the lowest PRI.
  int FindFirstByPriority();
  // The statement FindFirstByPriority runs with `where` set.
  std::string FirstByPrioritySQL(const std::string& where);
  // True when no rule has exactly this reCheckItemcodes.
  bool IsCodesUnique(const std::string& codes);

  // The where clause selecting the rules whose reCheckItemcodes contain `code`,
  // with the code written as a safe literal.
  static std::string CodeMatchWhere(const std::string& code);

  int ID = 0;
  int PRI = 0;
  std::string ProcessName;
  std::string CheckItemNames;
  std::string reCheckItemcodes;

 private:
  int ReadFirstRow(const std::string& sql, const char* failurePrefix);
};

}  // namespace korva
