// Log lines on standard error. The level comes from VELMORA_LOG: error, info (the default) or debug.
//
// Each source file that logs names its target once:
//
//   constexpr Logger logger{"engine::task"};
//   logger.debug("begin task: {}", name);
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <string_view>

namespace velmora {

enum class LogLevel : uint8_t { Error, Info, Debug };

/// Reads VELMORA_LOG and opens the sink. Optional and idempotent: the first line does the same.
void init_logger();

/// Ask before building an argument that is costly; formatting itself is skipped for a disabled level.
bool log_enabled(LogLevel level);

class Logger {
 public:
  explicit constexpr Logger(std::string_view target) : target_(target) {}

  template <class... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    write(LogLevel::Error, format, fmt::make_format_args(args...));
  }

  template <class... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    write(LogLevel::Info, format, fmt::make_format_args(args...));
  }

  template <class... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    write(LogLevel::Debug, format, fmt::make_format_args(args...));
  }

 private:
  void write(LogLevel level, fmt::string_view format, fmt::format_args args) const;

  std::string_view target_;
};

}  // namespace velmora
