/*
 * Filters log lines by level and prints them through one process-wide sink. The first use creates
 * that sink and reads VELMORA_LOG just then, so a later change to the variable has no effect.
 */
#include "base/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <strings.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace velmora {
namespace {

LogLevel level_from_environment() {
  const char* name = std::getenv("VELMORA_LOG");
  if (name != nullptr && strcasecmp(name, "error") == 0) return LogLevel::Error;
  if (name != nullptr && strcasecmp(name, "debug") == 0) return LogLevel::Debug;
  return LogLevel::Info;
}

struct Sink {
  // The bracket stays open here, and write() closes it after the level and target.
  Sink() { out.set_pattern("[%Y-%m-%dT%H:%M:%S.%eZ %v", spdlog::pattern_time_type::utc); }

  const LogLevel level = level_from_environment();
  spdlog::logger out{"velmora_sn", std::make_shared<spdlog::sinks::stderr_sink_mt>()};
};

Sink& sink() {
  // Never destroyed: other threads may still log while the process exits.
  static auto* const instance = new Sink;
  return *instance;
}

}  // namespace

void init_logger() { sink(); }

bool log_enabled(LogLevel level) { return level <= sink().level; }

void Logger::write(LogLevel level, fmt::string_view format, fmt::format_args args) const {
  if (!log_enabled(level)) return;
  constexpr std::string_view kNames[] = {"ERROR", "INFO ", "DEBUG"};
  // Every line goes out at spdlog's info level, which its default threshold lets through, so DEBUG
  // lines are not filtered a second time.
  sink().out.info("{} {}] {}", kNames[std::to_underlying(level)], target_, fmt::vformat(format, args));
}

}  // namespace velmora
