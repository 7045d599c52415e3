/*
 * Checks Singleton's request codes. AccessInstance(0) returns the current instance or null. 2
 * forgets the current instance without deleting it. With none current, 1 makes a new one. Any
 * other code raises.
 */
#include "common/Singleton.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

class Thing : public Singleton<Thing> {
 public:
  // The destructor must forget itself, or deleting the current instance would leave a dangling
  // pointer behind.
  ~Thing() { ForgetIfCurrent(this); }

 private:
  friend class Singleton<Thing>;
  // The constructor is private, and the friend declaration lets only Singleton create instances.
  Thing() = default;
};

TEST(Singleton, Requests) {
  EXPECT_EQ(Thing::AccessInstance(0), nullptr);
  Thing* a = &Thing::Instance();
  EXPECT_EQ(&Thing::Instance(), a);
  EXPECT_EQ(Thing::AccessInstance(0), a);
  EXPECT_EQ(Thing::AccessInstance(2), nullptr);
  EXPECT_EQ(Thing::AccessInstance(0), nullptr);
  Thing* b = Thing::AccessInstance(1);
  EXPECT_NE(b, nullptr);
  delete b;  // destroying the current one forgets it
  EXPECT_EQ(Thing::AccessInstance(0), nullptr);
  // a was already forgotten by request 2, so deleting it leaves the current state alone.
  delete a;
}

TEST(Singleton, IllegalRequest) {
  try {
    Thing::AccessInstance(3);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Illegal request 3 in AccessInstance");
  }
  EXPECT_THROW(Thing::AccessInstance(-1), Exception);
}

}  // namespace
}  // namespace korva
