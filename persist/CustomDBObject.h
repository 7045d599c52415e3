// Insert, update and delete built from one BuildSQL(kind) that every descendant
// supplies (0 insert, 1 delete, 2 update: a complete statement from the fields,
// text in single quotes, dates "yyyy-mm-dd"), with an optional transaction; list
// loading through NewItem (a new empty object of the same class on the context's
// pool).
#pragma once

#include <string>

#include "persist/DBObject.h"

namespace korva {

enum TSQLKind { skInsert = 0, skDelete = 1, skUpdate = 2 };

class TCustomDBObject : public TDBObject {
 public:
  TCustomDBObject() = default;
  explicit TCustomDBObject(TBaseDBConnPool& pool) : TDBObject(pool) {}

  // The identity of the new row; -1 when the identity SQL is empty. A failing
  // statement raises "插入信息报错！" after the rollback. The fixed texts of these
  // writes are their errors' Message(); the engine's cause follows in what().
  int Insert(bool useTransaction) override;
  // 0; a failing statement raises "更新信息报错！" after the rollback.
  int Update(bool useTransaction) override;
  // 0; -1 when BuildSQL gives a blank statement (nothing runs). A failing statement
  // raises "删除信息报错！" after the rollback.
  int Delete(bool useTransaction) override;
  // Empties `list`, then appends one NewItem per row (at most maxCount unless -1).
  // 0 when the statement returned rows, -1 when it returned none.
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;

  virtual void BuildSQL(int kind, std::string& sql) = 0;
  virtual TBaseDBObject* NewItem() = 0;

 private:
  int Write(int kind, bool useTransaction, bool readIdentity, const char* failure);
};

}  // namespace korva
