/*
 * Finds the blood-collection sample by resolving the sample type's id through the TSampleType
 * catalogue, then passing it to the owned TSamples for the search itself or for its statement.
 */
#include "recheck/AutoSampleNum.h"

#include "catalogue/SampleType.h"
#include "catalogue/Samples.h"
#include "common/Exceptions.h"

namespace korva {

TAutoSampleNum::TAutoSampleNum(TBaseDBConnPool& pool)
    : TDBObject(pool), samples_(std::make_unique<TSamples>(pool)) {
  InitObject();
}

TAutoSampleNum::~TAutoSampleNum() = default;

void TAutoSampleNum::GetBloodSampleID(const std::string& barID, int testID, std::string& sampleID) {
  int typeID = 0;
  try {
    typeID = TSampleType::Instance().FindSampleTypeID("采血");
  } catch (const Exception&) {
    RethrowWithPrefix("样本类型“采血”：");  // say which type is missing
  }
  samples_->FindLatestSampleID(barID, testID, sampleID, typeID);
}

std::string TAutoSampleNum::BloodSampleIDSQL(const std::string& barID, int testID) {
  try {
    return samples_->LatestSampleIDSQL(barID, testID,
                                       TSampleType::Instance().FindSampleTypeID("采血"));
  } catch (const std::exception&) {  // GetBloodSampleID says why, in its own words
    // Any std::exception, including one from building the statement, gives an empty string here
    // instead of propagating.
    return {};
  }
}

}  // namespace korva
