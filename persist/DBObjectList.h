// A list of persistent objects that owns them by default: removing an object or
// destroying the list destroys it. With ownership switched off the list only
// references objects owned elsewhere.
#pragma once

#include <cstddef>
#include <vector>

namespace korva {

class TBaseDBObject;

class TDBObjectList {
 public:
  explicit TDBObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
  virtual ~TDBObjectList();
  TDBObjectList(const TDBObjectList&) = delete;
  TDBObjectList& operator=(const TDBObjectList&) = delete;

  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

  int Count() const { return static_cast<int>(items_.size()); }
  TBaseDBObject* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  template <class T>
  T* ItemAs(int index) const {
    return dynamic_cast<T*>(Items(index));
  }
  // Takes ownership when the list owns its objects.
  int Add(TBaseDBObject* object);
  void Insert(int index, TBaseDBObject* object);
  // Removes the entry (destroying the object when owned).
  void Delete(int index);
  // Removes the entry without destroying the object; returns it.
  TBaseDBObject* Extract(int index);
  int IndexOf(const TBaseDBObject* object) const;
  void Clear();

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TBaseDBObject*> items_;
  bool ownsObjects_;
};

}  // namespace korva
