// Stack traces for errors and panics.
//
// A closed output is routine (every Limit causes one), so capturing records addresses only. They are resolved to
// symbols, through a process-wide cache, when somebody asks for the frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

struct BacktraceSymbol {
  std::optional<std::string> name;  // still mangled
  std::optional<uint64_t> addr;
  std::optional<std::string> filename;
  std::optional<uint32_t> lineno;
  std::optional<uint32_t> colno;
};

struct BacktraceFrame {
  uint64_t ip = 0;
  uint64_t symbol_address = 0;
  std::optional<uint64_t> module_base_address;
  std::optional<std::vector<BacktraceSymbol>> symbols;  // several where calls were inlined, innermost first
};

class BacktraceWrapper {
 public:
  BacktraceWrapper() = default;
  /// A trace that was taken in another process.
  explicit BacktraceWrapper(std::vector<BacktraceFrame> frames) : trace_(std::move(frames)) {}

  /// The calling thread's stack, starting at the caller.
  static BacktraceWrapper capture();

  /// Innermost first. The first call in a process reads the debug information and is slow.
  std::vector<BacktraceFrame> frames() const;

 private:
  using Addresses = std::vector<void*>;
  std::variant<Addresses, std::vector<BacktraceFrame>> trace_;
};

/// Frames as numbered, demangled lines for people to read.
struct NiceBacktrace {
  std::span<const BacktraceFrame> frames;

  std::string to_string() const;
};

}  // namespace velmora
