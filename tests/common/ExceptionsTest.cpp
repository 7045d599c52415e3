#include "common/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korva {
namespace {

TEST(Exceptions, SecondConstructorSetsFieldsAndMessage) {
  EDBException e("", 0, 7, "x");
  EXPECT_EQ(e.ErrorCode(), 7);
  EXPECT_EQ(e.ErrorText(), "");
  EXPECT_EQ(e.ErrorTag(), 0);
  EXPECT_STREQ(e.what(), "x");
}

TEST(Exceptions, FirstConstructorLeavesMessageEmpty) {
  EBaseException e("text", 3, 9);
  EXPECT_EQ(e.Message(), "");
  EXPECT_EQ(e.ErrorText(), "text");
  EXPECT_EQ(e.ErrorTag(), 3);
  EXPECT_EQ(e.ErrorCode(), 9);
}

TEST(Exceptions, MessageOnlyConstructorZeroesFields) {
  ETJItemException e("查询条件不正确");
  EXPECT_EQ(e.Message(), "查询条件不正确");
  EXPECT_EQ(e.ErrorCode(), 0);
  EXPECT_EQ(e.ErrorText(), "");
  EXPECT_EQ(e.ErrorTag(), 0);
}

TEST(Exceptions, ClearEmptiesMessageAndFields) {
  EBaseException e("t", 1, 2, "m");
  e.Clear();
  EXPECT_EQ(e.Message(), "");
  EXPECT_EQ(e.ErrorText(), "");
  EXPECT_EQ(e.ErrorTag(), 0);
  EXPECT_EQ(e.ErrorCode(), 0);
}

template <class E>
bool CaughtAsBase() {
  try {
    throw E("m");
  } catch (const EBaseException&) {
    return true;
  } catch (const Exception&) {
    return false;
  }
}

TEST(Exceptions, BaseHandlerCatchesTheTreeButNotTheRoot) {
  EXPECT_TRUE(CaughtAsBase<EDBException>());
  EXPECT_TRUE(CaughtAsBase<ENumberingError>());
  EXPECT_TRUE(CaughtAsBase<ETJSampleException>());
  EXPECT_TRUE(CaughtAsBase<ETJItemException>());
  EXPECT_TRUE(CaughtAsBase<ETJPersonException>());
  EXPECT_TRUE(CaughtAsBase<ETJChargeException>());
  EXPECT_TRUE(CaughtAsBase<ETJDBException>());
  EXPECT_FALSE(CaughtAsBase<Exception>());
}

// The replacement is a new error: a handler above must see neither the class nor
// the fields nor the text of the cause.
TEST(Exceptions, RaiseInsteadDropsTheCause) {
  try {
    try {
      throw EDBException("t", 4, 5, "cause");
    } catch (...) {
      RaiseInstead<ETJPersonException>("插入信息报错！");
    }
  } catch (const EDBException&) {
    FAIL() << "the cause's class came through";
  } catch (const ETJPersonException& e) {
    EXPECT_EQ(e.Message(), "插入信息报错！");
    EXPECT_EQ(e.ErrorCode(), 0);
    EXPECT_EQ(e.ErrorTag(), 0);
    EXPECT_EQ(e.ErrorText(), "");
    return;
  }
  FAIL() << "the chosen class was not raised";
}

TEST(Exceptions, RaiseInsteadOfAForeignError) {
  try {
    try {
      throw std::runtime_error("driver text");
    } catch (...) {
      RaiseInstead<Exception>("删除信息报错！");
    }
  } catch (const EBaseException&) {
    FAIL() << "a plain Exception was asked for";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "删除信息报错！");
    return;
  }
  FAIL() << "nothing of the library's was raised";
}

TEST(Exceptions, PrefixKeepsClassAndFields) {
  try {
    try {
      throw EDBException("t", 4, 5, "cause");
    } catch (...) {
      RethrowWithPrefix("查找错误!\r\n");
    }
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message(), "查找错误!\r\ncause");
    EXPECT_EQ(e.ErrorCode(), 5);
    EXPECT_EQ(e.ErrorTag(), 4);
    EXPECT_EQ(e.ErrorText(), "t");
    return;
  }
  FAIL() << "the same class was not raised again";
}

TEST(Exceptions, SuffixKeepsClass) {
  try {
    try {
      throw ETJDBException("a");
    } catch (...) {
      RethrowWithSuffix("b");
    }
  } catch (const ETJDBException& e) {
    EXPECT_EQ(e.Message(), "ab");
    return;
  }
  FAIL();
}

TEST(Exceptions, ForeignErrorBecomesException) {
  try {
    try {
      throw std::runtime_error("disk");
    } catch (...) {
      RethrowWithPrefix("x: ");
    }
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "x: disk");
  }
}

}  // namespace
}  // namespace korva
