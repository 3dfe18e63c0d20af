/*
 * Builds the executor's error values and renders them as text. Each factory fills a payload that
 * copies of the error then share and cannot change. Only internal errors are given a stack trace;
 * the display form leaves it out, while the debug form resolves and prints it.
 */
#include "base/error.h"

#include <fmt/format.h>

#include "base/backtrace.h"

namespace velmora {

struct Error::Payload {
  Kind kind;
  std::string text;
  BacktraceWrapper backtrace;
};

// A moved-from Error has no payload, so its accessors must not be called.
Error::Error(Payload payload) : payload_(std::make_shared<const Payload>(std::move(payload))) {}

Error Error::task_timeout() { return Error({.kind = Kind::TaskTimeoutErr}); }
Error Error::task_cancel() { return Error({.kind = Kind::TaskCancel}); }
Error Error::panic(std::string message) { return Error({.kind = Kind::Panic, .text = std::move(message)}); }
Error Error::internal(std::string detail) { return internal(std::move(detail), BacktraceWrapper::capture()); }

Error Error::internal(std::string detail, BacktraceWrapper backtrace) {
  return Error({Kind::InternalErr, std::move(detail), std::move(backtrace)});
}

Error::Kind Error::kind() const { return payload_->kind; }
const std::string& Error::text() const { return payload_->text; }
const BacktraceWrapper& Error::backtrace() const { return payload_->backtrace; }

std::string Error::to_string() const {
  switch (kind()) {
    case Kind::TaskTimeoutErr: return "Task timeout";
    case Kind::Panic: return "<Panic> :" + text();
    case Kind::InternalErr: return "<Internal error> " + text() + " ";
    case Kind::TaskCancel: return "Task cancel";
  }
  std::unreachable();
}

std::string Error::debug_string() const {
  switch (kind()) {
    case Kind::TaskTimeoutErr: return "TaskTimeoutErr";
    case Kind::Panic: return fmt::format("Panic {{ message: {:?} }}", text());
    case Kind::InternalErr:
      // The span in NiceBacktrace points into the temporary vector from frames(), which lives
      // until this whole expression ends; the text must be made within it.
      return fmt::format("InternalErr {{ detail: {:?}, backtrace: BacktraceWrapper({}) }}", text(),
                         NiceBacktrace{backtrace().frames()}.to_string());
    case Kind::TaskCancel: return "TaskCancel";
  }
  std::unreachable();
}

std::unexpected<Error> detail::format_internal_error(fmt::string_view format, fmt::format_args args) {
  // The arguments only refer to the caller's values, so they are formatted here, before returning.
  return fail(Error::internal(fmt::vformat(format, args)));
}

}  // namespace velmora
