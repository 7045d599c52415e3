/*
 * Rethrows the error being handled with a changed message by raising it again inside a nested try,
 * and builds the log and busy texts.
 */
#include "common/Exceptions.h"

#include "common/Log.h"

namespace korva {

void RethrowWithPrefix(std::string_view prefix) {
  try {
    // Re-raises the active error so it can be caught by type; outside a catch block this calls
    // std::terminate.
    throw;
  } catch (Exception& e) {
    e.SetMessage(std::string(prefix) + e.Message());
    // A bare rethrow raises the same object, so a derived class and its fields survive the new
    // message.
    throw;
  } catch (const std::exception& e) {
    throw Exception(std::string(prefix) + e.what());
  }
}

void RethrowWithSuffix(std::string_view suffix) {
  try {
    throw;
  } catch (Exception& e) {
    e.SetMessage(e.Message() + std::string(suffix));
    throw;
  } catch (const std::exception& e) {
    throw Exception(e.what() + std::string(suffix));
  }
}

void LogReplacedError(std::string_view message, std::string_view cause) {
  TLog::Error(std::string(message) + ": " + std::string(cause));
}

std::string BusyMessage(std::string_view cause) {
  return "数据库正忙，请稍后再试（" + std::string(cause) + "）";
}

std::string CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    // Errors not derived from std::exception have no text, so they are reported as "unknown
    // error".
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace korva
