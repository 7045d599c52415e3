// One row of TJPhoto: the photo of one visit, keyed by its bar code. The photo owns
// the JPEG bytes as stored and the image decoded from them; the bytes go to and
// come from the database through the statement's blob parameter P.
//
// Reading a row never decodes: the picture is decoded when it is first asked for
// (Image), or at the size it is shown (DecodeFor). Bytes that cannot be decoded
// still load, so the examinee's data shows without the picture; ImageError says
// why, and the bytes are written back (or copied to another visit) unchanged.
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
  using TDBObject::Open;  // not hidden by the private Open(sql) below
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
  // The statements Find and FindByBarID run.
  std::string FindSQL();
  std::string FindByBarIDSQL(const std::string& barID);

  // No photo bytes loaded or set.
  bool IsEmpty() const { return bytes_.empty(); }
  // The picture at full size, decoded on first use; empty when there is no photo or
  // its bytes cannot be decoded (ImageError then tells why).
  const TJpegImage& Image() const;
  // Why the bytes cannot be decoded; empty when they can, or when there are none.
  const std::string& ImageError() const;
  // The picture decoded for a box of boxWidth x boxHeight pixels (TJpegImage::
  // LoadFromBytes with a box). False, with `image` empty, when there is no photo;
  // raises Exception (naming the bar code) when the bytes cannot be decoded.
  bool DecodeFor(int boxWidth, int boxHeight, TJpegImage& image) const;
  // The JPEG stream as stored, written back unchanged.
  const TBytes& Bytes() const { return bytes_; }
  // The photo takes `bytes` as they are, without decoding them.
  void SetBytes(TBytes bytes);
  // The photo takes a copy of `image` and its JPEG stream.
  void SetImage(const TJpegImage& image);

  std::string BarID;
  TDateTime DateOfOperation = 0;
  std::string Operator;
  std::string TypeOfPhoto;

 private:
  int Open(const std::string& sql);
  void Write(const std::string& sql, bool useTransaction);

  void Forget();

  TBytes bytes_;
  mutable TJpegImage image_;
  mutable std::string imageError_;
  mutable bool decoded_ = true;  // image_ and imageError_ answer for bytes_
};

}  // namespace korva
