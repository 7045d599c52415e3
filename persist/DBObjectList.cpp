/*
 * Keeps the entries as raw pointers in a vector. Delete, Clear and the destructor delete them only
 * when the ownership flag is set at the time of the call.
 */
#include "persist/DBObjectList.h"

#include <memory>

#include "persist/BaseDBObject.h"

namespace korva {

TDBObjectList::~TDBObjectList() { Clear(); }

int TDBObjectList::Add(TBaseDBObject* object) {
  if (ownsObjects_) {
    std::unique_ptr<TBaseDBObject> guard(object);  // not leaked if the push fails
    items_.push_back(object);
    guard.release();
  } else {
    items_.push_back(object);
  }
  return Count() - 1;
}

void TDBObjectList::Insert(int index, TBaseDBObject* object) {
  items_.insert(items_.begin() + index, object);
}

void TDBObjectList::Delete(int index) {
  TBaseDBObject* object = Extract(index);
  if (ownsObjects_) delete object;
}

TBaseDBObject* TDBObjectList::Extract(int index) {
  // Items checks the index with at(), so a bad index throws before anything is erased.
  TBaseDBObject* object = Items(index);
  items_.erase(items_.begin() + index);
  return object;
}

int TDBObjectList::IndexOf(const TBaseDBObject* object) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == object) return static_cast<int>(i);
  return -1;
}

void TDBObjectList::Clear() {
  // The entries are swapped out first, so the list is already empty while its objects are deleted.
  std::vector<TBaseDBObject*> items;
  items.swap(items_);
  if (ownsObjects_)
    for (TBaseDBObject* o : items) delete o;
}

}  // namespace korva
