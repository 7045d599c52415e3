/*
 * Checks the exception classes: what each constructor sets and Clear empties, which classes a
 * handler for EBaseException catches, and the rethrow helpers. RaiseInstead throws a fresh error
 * of a chosen class from inside a catch. RaiseInsteadWithCause also keeps the dropped error's text
 * after a line break in what(). RethrowWithPrefix and RethrowWithSuffix rethrow the caught error
 * with its class and fields kept and its message extended.
 */
#include "common/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace korva {
namespace {

TEST(Exceptions, SecondConstructorSetsFieldsAndMessage) {
  // The four-argument form takes error text, tag, code and message in that order, as the next test
  // shows with 3 and 9.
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

// Handler order matters: the EBaseException handler comes first, so false means E is caught only
// by the root Exception.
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
  // Exception itself is the root and does not derive from EBaseException.
  EXPECT_FALSE(CaughtAsBase<Exception>());
}

// The replacement is a new error: a handler above must see neither the class nor
// the fields nor the text of the cause.
TEST(Exceptions, RaiseInsteadDropsTheCause) {
  try {
    try {
      throw EDBException("t", 4, 5, "cause");
    } catch (...) {
      // This throws a new ETJPersonException with zeroed fields, so the EDBException handler above
      // must not match.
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

// The fixed text stays the message callers compare; the dropped error's words follow
// it in what(), on a line of their own, through later prefixes too.
TEST(Exceptions, RaiseInsteadWithCauseKeepsTheWordsBehindTheFixedText) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string cause;
  } cases[] = {
      {"library error", [] { throw EDBException("t", 4, 5, "no such table: TJNothing"); },
       "no such table: TJNothing"},
      {"foreign error", [] { throw std::runtime_error("driver text"); }, "driver text"},
      {"error with a cause of its own",
       [] {
         try {
           throw std::runtime_error("disk I/O error");
         } catch (...) {
           // The inner replacement's what() is its own text, a line break, then the cause. That
           // whole text becomes the cause of the outer replacement.
           RaiseInsteadWithCause<EDBException>("ExecSQLs 失败");
         }
       },
       "ExecSQLs 失败\ndisk I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      try {
        c.raise();
      } catch (...) {
        RaiseInsteadWithCause<ETJPersonException>("插入信息报错！");
      }
      // This is reached only if the case's raise returned without throwing.
      FAIL() << "nothing raised";
    } catch (const EDBException&) {
      FAIL() << "the cause's class came through";
    } catch (const ETJPersonException& e) {
      EXPECT_EQ(e.Message(), "插入信息报错！");
      EXPECT_EQ(e.Cause(), c.cause);
      // Message() stays the fixed text, while what() adds a line break and the cause.
      EXPECT_EQ(std::string(e.what()), "插入信息报错！\n" + c.cause);
      EXPECT_EQ(e.ErrorCode(), 0);
    }
  }
  // A handler above that puts its words in front keeps the cause below them.
  try {
    try {
      try {
        throw std::runtime_error("constraint failed");
      } catch (...) {
        RaiseInsteadWithCause<Exception>("更新信息报错！");
      }
    } catch (...) {
      // The prefix goes in front of the whole what(), and the cause stays after the line break.
      RethrowWithPrefix("保存时出现错误!");
    }
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "保存时出现错误!更新信息报错！\nconstraint failed");
    Exception copy = e;  // an error copied by a handler shows the same
    EXPECT_STREQ(copy.what(), e.what());
  }
  EBaseException cleared("x");
  cleared.SetCause("y");
  // Clear also empties the cause, so what() becomes empty.
  cleared.Clear();
  EXPECT_STREQ(cleared.what(), "");
  EXPECT_EQ(cleared.Cause(), "");
}

TEST(Exceptions, RaiseInsteadOfAForeignError) {
  try {
    try {
      throw std::runtime_error("driver text");
    } catch (...) {
      // A foreign error can be replaced by a plain Exception, which the EBaseException handler
      // must not catch.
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
      // The same class is rethrown with its tag, code and text kept, and the prefix goes before
      // the message.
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
      // An error from outside the library becomes an Exception whose message is the prefix
      // followed by its what() text.
      RethrowWithPrefix("x: ");
    }
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "x: disk");
  }
}

}  // namespace
}  // namespace korva
