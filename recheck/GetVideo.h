// Reads and writes the photo of one visit, with the visit's latest blood sample.
// Owns its sample lookup, the visit record (on TJPersonRecs) and the photo row;
// Image and SourcePhoto are borrowed (both null: nothing to write). All objects use
// the given pool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "persist/DBObject.h"

namespace korva {

class TAutoSampleNum;
class TCheckUpPerson;
class TJpegImage;
class TPhoto;

class TGetVideo : public TDBObject {
 public:
  explicit TGetVideo(TBaseDBConnPool& pool);
  ~TGetVideo() override;

  // Loads the visit of `barID` (raises "没有此条码号: '<barID>'" when there is none),
  // its latest blood sample and its photo.
  void LoadForBarID(const std::string& barID);
  // The statements LoadForBarID runs for the visit of `barID` numbered `testID`.
  std::vector<std::string> LoadForBarIDSQLs(const std::string& barID, int testID);
  // Reads the photo of `barID`; Image becomes null when it is empty.
  void LoadPhoto(const std::string& barID);
  // Writes the picture (SourcePhoto's bytes unchanged when set, else Image when
  // set) with PhotoOperator and the current time as the photo of BarID: an update
  // when the row exists, an insert otherwise, each in its own transaction.
  void SavePhoto();
  // The same; without `useTransaction` the write joins the transaction the caller
  // has open on the thread's connection.
  void SavePhoto(bool useTransaction);

  std::string BarID;
  std::string SampleID;
  std::string PhotoOperator;
  const TJpegImage* Image = nullptr;
  // A photo whose stored bytes are copied as they are (no decoding, so a picture
  // that cannot be decoded is carried over all the same); used instead of Image.
  const TPhoto* SourcePhoto = nullptr;
  int TestID = 0;

  TAutoSampleNum& AutoSampleNum() const { return *autoSampleNum_; }
  TCheckUpPerson& Visit() const { return *visit_; }
  TPhoto& PhotoRecord() const { return *photoRecord_; }

 private:
  std::unique_ptr<TAutoSampleNum> autoSampleNum_;
  std::unique_ptr<TCheckUpPerson> visit_;
  std::unique_ptr<TPhoto> photoRecord_;
};

}  // namespace korva
