// The counted-interface base shared by the host and every layer of the library: the
// three counting operations each counted interface starts with, the counted
// reference that holds one, and the counting for objects that implement one.
#pragma once

#include <atomic>
#include <utility>

namespace korva {

// The three counting operations every counted interface starts with.
class IInterface {
 public:
  // Returns 0 and a counted reference in *out when the object offers `iid`.
  virtual long QueryInterface(const char* iid, void** out) = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

 protected:
  // Not virtual, so the table of operations holds exactly the three above and then
  // each interface's own, in declaration order. Objects are freed by Release (the
  // implementing class's own destructor), never through an interface pointer.
  ~IInterface() = default;
};

// A counted reference to an interface: AddRef on copy, Release on drop.
template <class T>
class TIntfPtr {
 public:
  TIntfPtr() = default;
  TIntfPtr(T* p) : p_(p) {  // NOLINT: implicit like an interface variable
    if (p_) p_->AddRef();
  }
  TIntfPtr(const TIntfPtr& o) : TIntfPtr(o.p_) {}
  TIntfPtr(TIntfPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~TIntfPtr() { Reset(); }
  TIntfPtr& operator=(TIntfPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Counting for objects that implement an interface; the object deletes itself when
// the last reference goes.
template <class Base>
class TInterfacedObject : public Base {
 public:
  long QueryInterface(const char*, void** out) override {
    if (out) *out = nullptr;
    return -1;
  }
  unsigned long AddRef() override { return ++refs_; }
  unsigned long Release() override {
    unsigned long left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~TInterfacedObject() = default;  // after the interface's operations

 private:
  std::atomic<unsigned long> refs_{0};
};

}  // namespace korva
