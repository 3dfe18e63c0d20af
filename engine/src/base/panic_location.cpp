#include "base/panic_location.h"

#include <fmt/core.h>

#include <atomic>

#include "base/utf8.h"

namespace velmora {
namespace {

// The engine's own sources: at the start of a path, or anywhere in one where a packager rewrote what stands before it.
constexpr std::string_view kSourceRoot = "engine/src/";

std::atomic<bool> record_stacks = false;

/// What stands before the tree's own paths in the names that the compiler gave its files: the folder of the machine
/// that built the node, or the relative path by which a compiler cache reached it. Read off this file's own name,
/// which every file of the tree shares.
std::string_view build_prefix() {
  constexpr std::string_view self = __FILE__, own = "engine/src/base/panic_location.cpp";
  return self.ends_with(own) ? self.substr(0, self.size() - own.size()) : std::string_view{};
}

/// A source file's name as the tree itself gives it, so that no answer or log line shows the builder's folders.
std::string within_source_tree(std::string_view file) {
  if (const std::string_view prefix = build_prefix(); file.starts_with(prefix)) file.remove_prefix(prefix.size());
  return std::string(file);
}

/// Whether the frame is executor code, other than the machinery that raised the panic.
bool is_executor_frame(const BacktraceFrame& frame) {
  if (!frame.symbols || frame.symbols->empty()) return false;
  const auto& file = frame.symbols->front().filename;
  return file && (file->starts_with(kSourceRoot) || file->contains("/" + std::string(kSourceRoot))) &&
         !file->ends_with("/panic.cpp") && !file->ends_with("/panic_location.cpp");
}

}  // namespace

PanicException::PanicException(const std::string& message, std::source_location where)
    : std::runtime_error(message), where_(where) {
  if (record_stacks) backtrace_ = BacktraceWrapper::capture();
}

PanicLocation PanicException::location() const {
  PanicLocation location{.file = within_source_tree(where_.file_name()), .line = where_.line(), .col = where_.column()};
  if (backtrace_) {
    location.backtrace = backtrace_->frames();
    std::erase_if(*location.backtrace, [](const BacktraceFrame& frame) { return !is_executor_frame(frame); });
    for (BacktraceFrame& frame : *location.backtrace) {
      for (BacktraceSymbol& symbol : *frame.symbols) {
        if (symbol.filename) symbol.filename = within_source_tree(*symbol.filename);
      }
    }
  }
  return location;
}

void set_panic_hook() { record_stacks = true; }

PanicLocation take_panic_location(const std::exception_ptr& payload) {
  try {
    std::rethrow_exception(payload);
  } catch (const PanicException& panic) {
    return panic.location();
  } catch (...) {
    return {};
  }
}

std::string downcast_err(const std::exception_ptr& payload) {
  try {
    std::rethrow_exception(payload);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "<opaque panic payload>";
  }
}

std::string decorate_error(const std::exception_ptr& payload) {
  const PanicLocation at = take_panic_location(payload);
  const std::string frames = at.backtrace ? "Some(" + NiceBacktrace{*at.backtrace}.to_string() + ")" : "None";
  return to_utf8_lossy(
      fmt::format("# {}:{}:{} \n{}, backtrace: \n{}", at.file, at.line, at.col, downcast_err(payload), frames));
}

}  // namespace velmora
