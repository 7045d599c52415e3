// One row of TJPhoto: the photo of one visit, keyed by its bar code. The photo owns
// its decoded image; the JPEG bytes go to and come from the database through the
// statement's blob parameter P. Reading a row whose bytes are not a valid JPEG
// raises an error naming the bar code and leaves the row as it is.
//
// The row is always found by BarID: GetWhere ignores any where clause set.
//
// Note: the data member Operator (the user who stored the photo) hides the base
// class's Operator() accessor; the database operator is TBaseDBObject::Operator().
#pragma once

#include <string>

#include "common/DateTime.h"
#include "persist/DBObject.h"
#include "records/JpegImage.h"

namespace korva {

class TPhoto : public TDBObject {
 public:
  TPhoto();
  explicit TPhoto(TBaseDBConnPool& pool);

  // Closes the data set and empties the image.
  void CloseDataSet() override;
  void InitObject() override;
  int Find() override;
  // "BarID = '<BarID>'", whatever where clause was set.
  std::string GetWhere() override;
  // Insert and Update raise ETJDBException "未指定条码号" without a BarID.
  int Insert(bool useTransaction) override;
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Appends (does not empty the list first); at most maxCount photos unless -1.
  int LoadList(const std::string& condition, TDBObjectList& list, int maxCount) override;
  int Update(bool useTransaction) override;

  // 0 when the bar code has a photo row, -1 when not.
  int FindByBarID(const std::string& barID);

  bool IsEmpty() const { return image_.IsEmpty(); }
  const TJpegImage& Image() const { return image_; }
  // The photo takes a copy of `image`.
  void SetImage(const TJpegImage& image) { image_ = image; }

  std::string BarID;
  TDateTime DateOfOperation = 0;
  std::string Operator;
  std::string TypeOfPhoto;

 private:
  int Open(const std::string& sql);
  void Write(const std::string& sql, bool useTransaction);

  TJpegImage image_;
};

}  // namespace korva
