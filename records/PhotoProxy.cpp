/*
 * Holds a bar code and fetches that visit's photo row on request, through one lazily made TPhoto
 * that it keeps.
 */
#include "records/PhotoProxy.h"

#include "plugin/SingleComm.h"
#include "records/Photo.h"

namespace korva {

TPhotoProxy::TPhotoProxy() { InitObject(); }

TPhotoProxy::TPhotoProxy(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

TPhotoProxy::~TPhotoProxy() = default;

TPhoto& TPhotoProxy::Record() {
  if (!photo_) photo_ = std::make_unique<TPhoto>(*TSingleComm::Instance().Pool());
  // Copied on every call, so the photo follows later changes to the holder's BarID.
  photo_->BarID = BarID;
  return *photo_;
}

TPhoto* TPhotoProxy::GetPhoto() {
  Record().Find();
  return photo_.get();
}

std::string TPhotoProxy::FindSQL() { return Record().FindSQL(); }

}  // namespace korva
