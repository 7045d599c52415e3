// Generic find, delete, list loading and number drawing built from the SQL parts.
// Insert and Update do nothing here (-1): a descendant that writes rows brings its
// own SQL. LoadList creates its items with NewInstance(), the parameterless
// construction (operator from the provider).
#pragma once

#include <string>

#include "persist/BaseDBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TDBObject : public TBaseDBObject {
 public:
  TDBObject() = default;
  explicit TDBObject(TBaseDBConnPool& pool) : TBaseDBObject(pool) {}

  int Delete(bool useTransaction) override;
  int Find() override;
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;
  // The next code: MAX(field)+1 (1 on an empty table) written over the end of
  // `templ` ("000000" and 42 give "000042"); the digits alone when as long or longer.
  virtual std::string NextCode(const std::string& templ, const std::string& fieldName);
  // MAX(Cast(field As Int))+1, or 1 on an empty table.
  virtual int NextID(const std::string& fieldName);

 protected:
  // A new object of the same class, made with the parameterless construction.
  virtual TBaseDBObject* NewInstance();
};

// Defines NewInstance for a class with a parameterless constructor.
#define KORVA_NEW_INSTANCE(T) \
  TBaseDBObject* NewInstance() override { return new T(); }

}  // namespace korva
