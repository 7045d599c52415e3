#include "common/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace korva {
namespace {

constexpr const char* kLoggerName = "korva";
constexpr size_t kMaxFileSize = 2 * 1024 * 1024;
constexpr size_t kKeptFiles = 3;

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::shared_ptr<spdlog::logger> Make() {
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    // Error entries may quote an examinee's data: a folder made here is the user's
    // alone. One that exists already keeps what its owner chose.
    const std::filesystem::path folder = TLog::Folder();
    if (!std::filesystem::exists(folder)) {
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
    }
    sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(TLog::FileName(), kMaxFileSize,
                                                                  kKeptFiles);
  } catch (const std::exception&) {  // no folder or no file: standard error will do
    sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  }
  auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
  logger->set_pattern(std::string("%Y-%m-%d %H:%M:%S.%e %-5l ") + program_invocation_short_name +
                      "[%P] %v");
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  logger->set_error_handler([](const std::string&) {});  // a full disk must not stop the work
  return logger;
}

// The process's logger: the one another copy of this unit registered, or a new one.
std::shared_ptr<spdlog::logger> Logger() {
  std::lock_guard<std::mutex> guard(Lock());
  if (auto logger = spdlog::get(kLoggerName)) return logger;
  auto logger = Make();
  try {
    spdlog::register_logger(logger);
  } catch (const std::exception&) {  // registered meanwhile by the other copy
    if (auto registered = spdlog::get(kLoggerName)) return registered;
  }
  return logger;
}

std::string OneLine(std::string_view message) {
  std::string line;
  line.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\r') continue;
    if (message[i] == '\n') {
      if (i + 1 < message.size()) line += " | ";
    } else {
      line += message[i];
    }
  }
  return line;
}

void Write(spdlog::level::level_enum level, std::string_view message) {
  try {
    Logger()->log(level, "{}", OneLine(message));
  } catch (...) {  // logging must never be why the work failed
  }
}

}  // namespace

void TLog::Error(std::string_view message) { Write(spdlog::level::err, message); }
void TLog::Warning(std::string_view message) { Write(spdlog::level::warn, message); }
void TLog::Info(std::string_view message) { Write(spdlog::level::info, message); }

std::string TLog::Folder() {
  std::string folder = Env("KORVA_LOG_DIR");
  if (!folder.empty()) return folder;
  folder = Env("XDG_STATE_HOME");
  if (folder.empty()) folder = Env("HOME") + "/.local/state";
  return folder + "/korva";
}

std::string TLog::FileName() { return Folder() + "/korva.log"; }

bool TLog::ToFile() {
  try {
    const auto& sinks = Logger()->sinks();
    return !sinks.empty() &&
           std::dynamic_pointer_cast<spdlog::sinks::rotating_file_sink_mt>(sinks.front()) != nullptr;
  } catch (...) {
    return false;
  }
}

void TLog::Reopen() {
  std::lock_guard<std::mutex> guard(Lock());
  try {
    spdlog::drop(kLoggerName);
  } catch (...) {
  }
}

}  // namespace korva
