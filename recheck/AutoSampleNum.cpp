#include "recheck/AutoSampleNum.h"

#include "catalogue/SampleType.h"
#include "catalogue/Samples.h"

namespace korva {

TAutoSampleNum::TAutoSampleNum(TBaseDBConnPool& pool)
    : TDBObject(pool), samples_(std::make_unique<TSamples>(pool)) {
  InitObject();
}

TAutoSampleNum::~TAutoSampleNum() = default;

void TAutoSampleNum::GetBloodSampleID(const std::string& barID, int testID,
                                      std::string& sampleID) {
  const int typeID = TSampleType::Instance().FindSampleTypeID("采血");
  samples_->FindLatestSampleID(barID, testID, sampleID, typeID);
}

}  // namespace korva
