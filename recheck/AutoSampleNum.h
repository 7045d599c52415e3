// Finds the latest blood-collection sample ("采血") of a visit. Owns one TSamples on
// the plug-in context's pool.
#pragma once

#include <memory>
#include <string>

#include "persist/DBObject.h"

namespace korva {

class TSamples;

class TAutoSampleNum : public TDBObject {
 public:
  explicit TAutoSampleNum(TBaseDBConnPool& pool);
  ~TAutoSampleNum() override;

  // The latest sample id of type "采血" for the bar code and examination number;
  // empty when there is none. Raises "没有对应类型" when no such sample type exists.
  void GetBloodSampleID(const std::string& barID, int testID, std::string& sampleID);
  // The statement GetBloodSampleID runs; empty when the type cannot be told.
  std::string BloodSampleIDSQL(const std::string& barID, int testID);

 private:
  std::unique_ptr<TSamples> samples_;
};

}  // namespace korva
