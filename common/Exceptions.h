// The library's error class tree. Every failure is raised as an Exception (or a
// descendant) with a UTF-8 message. Classes below EBaseException differ only in
// class: handlers test the class to decide whether to prefix, wrap or pass an error on.
//
// An error raised in place of another with a fixed text (RaiseInsteadWithCause) keeps
// the replaced error's text as its cause: Message() is the fixed text alone, the one
// callers compare, and what() is the fixed text with the cause on a second line, the
// one windows and logs show.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace korva {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message = {}) : message_(std::move(message)) {}
  ~Exception() override = default;

  // The message, and the cause on a second line when there is one.
  const char* what() const noexcept override {
    return cause_.empty() ? message_.c_str() : shown_.c_str();
  }
  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) {
    message_ = std::move(message);
    Compose();
  }
  // The text of the error this one was raised in place of; empty when none.
  const std::string& Cause() const { return cause_; }
  void SetCause(std::string cause) {
    cause_ = std::move(cause);
    Compose();
  }

 private:
  void Compose() { shown_ = cause_.empty() ? std::string() : message_ + "\n" + cause_; }

  std::string message_;
  std::string cause_;
  std::string shown_;
};

class EBaseException : public Exception {
 public:
  // Message only: the three fields are 0 / empty / 0.
  explicit EBaseException(std::string message = {}) : Exception(std::move(message)) {}
  // Fields only; the message stays empty.
  EBaseException(std::string errorText, int errorTag, int errorCode) {
    Clear();
    errorText_ = std::move(errorText);
    errorTag_ = errorTag;
    errorCode_ = errorCode;
  }
  EBaseException(std::string errorText, int errorTag, int errorCode, std::string message)
      : EBaseException(std::move(errorText), errorTag, errorCode) {
    SetMessage(std::move(message));
  }

  // Empties the three fields, the message and the cause.
  virtual void Clear() {
    errorCode_ = 0;
    errorText_.clear();
    errorTag_ = 0;
    SetMessage({});
    SetCause({});
  }

  int ErrorCode() const { return errorCode_; }
  void SetErrorCode(int code) { errorCode_ = code; }
  const std::string& ErrorText() const { return errorText_; }
  void SetErrorText(std::string text) { errorText_ = std::move(text); }
  int ErrorTag() const { return errorTag_; }
  void SetErrorTag(int tag) { errorTag_ = tag; }

 private:
  int errorCode_ = 0;
  std::string errorText_;
  int errorTag_ = 0;
};

#define KORVA_ERROR_CLASS(Name, Base)    \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  }

KORVA_ERROR_CLASS(ESystemException, EBaseException);
KORVA_ERROR_CLASS(EDBException, ESystemException);
KORVA_ERROR_CLASS(EBusinessException, EBaseException);
KORVA_ERROR_CLASS(ENumberingError, EBusinessException);
KORVA_ERROR_CLASS(ETJSampleException, EBaseException);
KORVA_ERROR_CLASS(ETJItemException, EBaseException);
KORVA_ERROR_CLASS(ETJPersonException, EBaseException);
KORVA_ERROR_CLASS(ETJChargeException, EBaseException);
KORVA_ERROR_CLASS(ETJDBException, EBaseException);

// Outside the EBaseException family, as the platform's own errors are: a value that
// cannot be converted (text to number, null to integer) and a failure reported by
// the database engine or driver.
KORVA_ERROR_CLASS(EConvertError, Exception);
KORVA_ERROR_CLASS(EDatabaseError, Exception);
// The database stayed locked by another workstation past the busy timeout. Its
// message says so in words, with the engine's cause (BusyMessage).
KORVA_ERROR_CLASS(EDatabaseBusy, EDatabaseError);

#undef KORVA_ERROR_CLASS

// Handler patterns. Call these only inside a catch block: they rethrow the error
// being handled. An Exception keeps its class and fields; any other std::exception
// becomes an Exception carrying its what() text.

// Puts `prefix` in front of the caught error's message and raises the same error.
[[noreturn]] void RethrowWithPrefix(std::string_view prefix);
// Appends `suffix` to the caught error's message and raises the same error.
[[noreturn]] void RethrowWithSuffix(std::string_view suffix);
// Drops the error being handled and raises a new E with the fixed `message`; none
// of the dropped error's class, fields or text is carried over.
template <class E>
[[noreturn]] void RaiseInstead(std::string message) {
  static_assert(std::is_base_of_v<Exception, E>, "raise one of the library's error classes");
  throw E(std::move(message));
}
// "数据库正忙，请稍后再试（<cause>）": what the user reads when another workstation holds
// the database longer than the busy timeout.
std::string BusyMessage(std::string_view cause);
// The message of the error being handled (what() for foreign errors).
std::string CurrentErrorMessage();

// Writes "<fixed text>: <cause>" to the log (common/Log.h) as an error.
void LogReplacedError(std::string_view message, std::string_view cause);
// Drops the error being handled and raises a new E with the fixed `message`, keeping
// the dropped error's text (what()) as the new one's cause, and writes both to the log.
// The dropped error's class and fields are not carried over.
template <class E>
[[noreturn]] void RaiseInsteadWithCause(std::string message) {
  static_assert(std::is_base_of_v<Exception, E>, "raise one of the library's error classes");
  E error(std::move(message));
  error.SetCause(CurrentErrorMessage());
  LogReplacedError(error.Message(), error.Cause());
  throw error;
}

}  // namespace korva
