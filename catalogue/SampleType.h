// Sample types: one TSampleType per row of TJSampleType. The process-wide instance
// (Instance()) reads every type once, on first use, into SampleTypes, which it owns,
// and translates a type name into its number from that cache; the cache is never
// refreshed. Objects made with a pool are plain rows.
#pragma once

#include <string>

#include "common/Singleton.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TSampleType : public TDBObject, public Singleton<TSampleType> {
 public:
  explicit TSampleType(TBaseDBConnPool& pool);
  ~TSampleType() override;

  int ID = 0;
  int SampleTypeID = 0;
  std::string SampleTypeName;

  // The cached types, in ID order (empty on objects other than the instance).
  const TDBObjectList& SampleTypes() const { return sampleTypes_; }
  // SampleTypeID of the first cached type named exactly `name`; raises Exception
  // "没有对应类型" when none is.
  int FindSampleTypeID(const std::string& name) const;

  void InitObject() override;
  // By SampleTypeName.
  int Find() override;
  // Reads SampleTypeID and SampleTypeName; -1 when there is no current row.
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Replaces the list's contents; an empty `where` means the object's own.
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;
  int Insert(bool useTransaction) override;
  int Update(bool useTransaction) override;
  int Delete(bool useTransaction) override;

 private:
  friend class Singleton<TSampleType>;
  // The instance: reads the cache with the plug-in context's pool. Private, so the
  // instance is reached through Instance() only.
  TSampleType();

  TDBObjectList sampleTypes_;
};

}  // namespace korva
