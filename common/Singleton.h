// The process-wide singleton pattern: Instance() over AccessInstance(request).
// Request 0 returns the current object (null when none), 1 creates it first when
// needed, 2 forgets it (nothing is freed); any other request raises
// "Illegal request %d in AccessInstance". A destructor of T calls ForgetIfCurrent.
// The instance is made by T::CreateInstance(): `new T()` unless T declares its own (a
// class whose public constructor must refuse makes it through a private one).
#pragma once

#include "common/Exceptions.h"
#include "common/Format.h"

namespace korva {

template <class T>
class Singleton {
 public:
  static T* AccessInstance(int request) {
    switch (request) {
      case 0:
        return instance_;
      case 1:
        if (!instance_) instance_ = T::CreateInstance();
        return instance_;
      case 2:
        instance_ = nullptr;
        return nullptr;
      default:
        throw Exception(Format("Illegal request %d in AccessInstance", request));
    }
  }
  static T& Instance() { return *AccessInstance(1); }

 protected:
  static T* CreateInstance() { return new T(); }
  static void ForgetIfCurrent(const T* object) {
    if (instance_ == object) instance_ = nullptr;
  }

 private:
  inline static T* instance_ = nullptr;
};

}  // namespace korva
