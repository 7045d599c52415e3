/*
 * Loads a visit by bar code, its blood sample ID and its photo, and writes the photo back. The
 * three owned records all use the pool given to the constructor. LoadForBarID fills BarID, TestID
 * and SampleID from the visit record and the sample lookup, then LoadPhoto points Image into the
 * photo record. SavePhoto reads BarID, PhotoOperator and either SourcePhoto or Image, so the
 * caller sets those first.
 */
#include "recheck/GetVideo.h"

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "records/CheckUpPerson.h"
#include "records/JpegImage.h"
#include "records/Photo.h"
#include "recheck/AutoSampleNum.h"

namespace korva {

TGetVideo::TGetVideo(TBaseDBConnPool& pool)
    : TDBObject(pool),
      autoSampleNum_(std::make_unique<TAutoSampleNum>(pool)),
      visit_(std::make_unique<TCheckUpPerson>(pool)),
      photoRecord_(std::make_unique<TPhoto>(pool)) {
  InitObject();
}

TGetVideo::~TGetVideo() = default;

void TGetVideo::LoadForBarID(const std::string& barID) {
  BarID = barID;
  visit_->BarID = barID;
  // BarID has already been assigned at this point, so a failed lookup still leaves it changed.
  if (visit_->Find() == -1) throw Exception("没有此条码号: '" + barID + "'");
  TestID = visit_->TestID;
  // TestID must come from the visit before this call; SampleID is filled through the out
  // parameter.
  autoSampleNum_->GetBloodSampleID(barID, TestID, SampleID);
  LoadPhoto(barID);
}

std::vector<std::string> TGetVideo::LoadForBarIDSQLs(const std::string& barID, int testID) {
  visit_->BarID = barID;
  std::vector<std::string> sqls = {visit_->FindSQL(), photoRecord_->FindByBarIDSQL(barID)};
  std::string sample = autoSampleNum_->BloodSampleIDSQL(barID, testID);
  if (!sample.empty()) sqls.push_back(std::move(sample));
  return sqls;
}

void TGetVideo::LoadPhoto(const std::string& barID) {
  // A nonzero result from FindByBarID, or an empty photo, leaves Image null; otherwise Image
  // points into photoRecord_ and follows whatever that record holds next.
  const bool found = photoRecord_->FindByBarID(barID) == 0;
  Image = !found || photoRecord_->IsEmpty() ? nullptr : &photoRecord_->Image();
}

void TGetVideo::SavePhoto() { SavePhoto(true); }

void TGetVideo::SavePhoto(bool useTransaction) {
  // The picture may be the photo record's own; keep it before the row is read again.
  const bool haveBytes = SourcePhoto != nullptr;
  const bool haveImage = !haveBytes && Image != nullptr;
  TBytes bytes = haveBytes ? SourcePhoto->Bytes() : TBytes();
  TJpegImage image = haveImage ? *Image : TJpegImage();
  // The row is read only after both copies are taken, since this read may replace the image that
  // Image points at; its result chooses Update or Insert.
  const bool exists = photoRecord_->FindByBarID(BarID) == 0;
  if (haveBytes) photoRecord_->SetBytes(std::move(bytes));
  if (haveImage) photoRecord_->SetImage(image);
  photoRecord_->BarID = BarID;
  photoRecord_->Operator = PhotoOperator;
  photoRecord_->DateOfOperation = Now();
  if (exists)
    photoRecord_->Update(useTransaction);
  else
    photoRecord_->Insert(useTransaction);
}

}  // namespace korva
