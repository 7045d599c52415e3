/*
 * Reads and writes TJPhoto rows while keeping the stored JPEG bytes apart from the picture decoded
 * from them. LoadFromDataSet, LoadList and SetBytes only take bytes. Image decodes them once into
 * the mutable image_ and keeps any failure in imageError_. DecodeFor decodes afresh for a box into
 * the caller's image. Write hands the bytes unchanged to the Insert or Update statement as blob
 * parameter P. Forget runs before every change of bytes, so a cached picture or error never
 * outlives the bytes it came from.
 */
#include "records/Photo.h"

#include <memory>
#include <sstream>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TPhoto::TPhoto() { InitObject(); }

TPhoto::TPhoto(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

void TPhoto::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJPhoto");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("1 Desc");
  BarID.clear();
  Operator.clear();
}

void TPhoto::CloseDataSet() {
  TDBObject::CloseDataSet();
  Forget();
}

void TPhoto::Forget() {
  bytes_.clear();
  image_.Clear();
  imageError_.clear();
  // With no bytes there is nothing to decode: the empty image and empty error already answer, so
  // this counts as decoded.
  decoded_ = true;
}

void TPhoto::SetBytes(TBytes bytes) {
  Forget();
  bytes_ = std::move(bytes);
  // Non-empty bytes wait for Image; empty bytes need no decode.
  decoded_ = bytes_.empty();
}

void TPhoto::SetImage(const TJpegImage& image) {
  Forget();
  // SaveToBytes returns the kept bytes of a full-size decode, or encodes at the image's quality.
  // decoded_ stays true because image_ already matches bytes_.
  bytes_ = image.SaveToBytes();
  image_ = image;
}

const TJpegImage& TPhoto::Image() const {
  if (!decoded_) {
    // Set before decoding, so a failing decode runs once and later calls return the same empty
    // image and error.
    decoded_ = true;
    try {
      image_.LoadFromBytes(bytes_);
    } catch (const std::exception& e) {
      image_.Clear();
      imageError_ = "条码号 " + BarID + " 的照片数据无效：" + e.what();
    }
  }
  return image_;
}

const std::string& TPhoto::ImageError() const {
  // Called only for its effect: the error is known only after a decode attempt.
  Image();
  return imageError_;
}

bool TPhoto::DecodeFor(int boxWidth, int boxHeight, TJpegImage& image) const {
  // Independent of the cached image_: each call decodes again at the requested box size.
  image.Clear();
  if (bytes_.empty()) return false;
  try {
    image.LoadFromBytes(bytes_, boxWidth, boxHeight);
  } catch (...) {
    RethrowWithPrefix("条码号 " + BarID + " 的照片数据无效：");
  }
  return true;
}

std::string TPhoto::GetWhere() { return FormatSQL("BarID = '%s'", BarID); }

int TPhoto::Open(const std::string& sql) {
  // Keeps the data set on the object and loads its current row, so a missing row gives
  // LoadFromDataSet's -1.
  SetDataSet(TBaseDBObject::Operator().OpenSQL(sql));
  return LoadFromDataSet(GetDataSet());
}

int TPhoto::Find() { return Open(FindSQL()); }

std::string TPhoto::FindSQL() {
  return FormatSQL("select %s from %s where %s", GetFields(), GetTableName(), GetWhere());
}

int TPhoto::FindByBarID(const std::string& barID) { return Open(FindByBarIDSQL(barID)); }

std::string TPhoto::FindByBarIDSQL(const std::string& barID) {
  return FormatSQL("select %s from %s where BarID='%s'", GetFields(), GetTableName(), barID);
}

int TPhoto::LoadFromDataSet(TDataSet* dataSet) {
  // Whatever the row holds, the previous examinee's picture must not stay.
  Forget();
  // Forget has already run, so a failed find leaves no picture but keeps BarID and the other
  // fields as they were.
  if (!dataSet || dataSet->IsEmpty()) return -1;
  BarID = dataSet->FieldByName("BarID").AsString();
  DateOfOperation = dataSet->FieldByName("DateOfOperation").AsDateTime();
  Operator = dataSet->FieldByName("Operator").AsString();
  TypeOfPhoto = dataSet->FieldByName("TypeOfPhoto").AsString();
  // Decoded when asked for: a damaged picture must not keep the row from loading.
  SetBytes(dataSet->FieldByName("Photo").AsBytes());
  return 0;
}

int TPhoto::LoadList(const std::string& condition, TDBObjectList& list, int maxCount) {
  TDataSet* ds = TBaseDBObject::Operator().OpenSQL(
      FormatSQL("select %s from %s where %s", GetFields(), GetTableName(), condition));
  for (int count = 0; !ds->Eof(); ds->Next()) {
    // The count rises before the test. With maxCount 2, rows 1 and 2 load and the third row breaks
    // the loop; maxCount 0 loads none.
    if (maxCount != -1 && ++count > maxCount) break;
    // Each photo uses the plug-in context's pool, not this object's. The unique_ptr frees it if
    // LoadFromDataSet throws before the list takes it.
    auto photo = std::make_unique<TPhoto>(*TSingleComm::Instance().Pool());
    photo->LoadFromDataSet(ds);
    list.Add(photo.release());
  }
  return 0;
}

void TPhoto::Write(const std::string& sql, bool useTransaction) {
  // Raised before any statement is queued.
  if (BarID.empty()) throw ETJDBException("未指定条码号");
  // The bytes as they are: a photo carried from one visit to another is never
  // decoded and encoded again.
  std::stringstream stream;
  stream.write(reinterpret_cast<const char*>(bytes_.data()),
               static_cast<std::streamsize>(bytes_.size()));
  IDBOperator& op = TBaseDBObject::Operator();
  op.AddSQL(sql);
  try {
    op.AddBlobParam(stream);
  } catch (...) {
    // Drops the queued statement so it is not run later with another batch.
    op.ClearSQLs();
    throw;
  }
  ExecQueuedSQLs(op, useTransaction);
}

int TPhoto::Insert(bool useTransaction) {
  // :P is the blob parameter that Write binds to the bytes.
  Write(FormatSQL("insert into %s (BarID, Operator, Photo, DateOfOperation, TypeOfPhoto)  "
                  "values('%s', '%s', :P, '%s', '%s')",
                  GetTableName(), BarID, Operator, FormatDateTime(DateOfOperation), TypeOfPhoto),
        useTransaction);
  return 0;
}

int TPhoto::Update(bool useTransaction) {
  // The row to change is chosen by BarID alone.
  Write(FormatSQL("Update %s set Operator = '%s', photo = :P, DateOfOperation = '%s', "
                  "TypeOfPhoto = '%s' where Barid = '%s'",
                  GetTableName(), Operator, FormatDateTime(DateOfOperation), TypeOfPhoto, BarID),
        useTransaction);
  return 0;
}

}  // namespace korva
