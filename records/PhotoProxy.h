// The photo holder of an examinee record: keeps the bar code whose photo is wanted
// and finds that photo on demand. It owns at most one TPhoto, made on first use on
// the plug-in context's pool; the photo it returns stays owned by the holder.
#pragma once

#include <memory>
#include <string>

#include "persist/DBObject.h"

namespace korva {

class TPhoto;

class TPhotoProxy : public TDBObject {
 public:
  TPhotoProxy();
  explicit TPhotoProxy(TBaseDBConnPool& pool);
  ~TPhotoProxy() override;

  // The photo of BarID; IsEmpty() tells whether one was found.
  TPhoto* GetPhoto();
  // The statement GetPhoto runs.
  std::string FindSQL();

  std::string BarID;

 private:
  // The photo record, made on first use, pointed at BarID.
  TPhoto& Record();

  std::unique_ptr<TPhoto> photo_;
};

}  // namespace korva
