/*
 * Records the calling thread's return addresses and later turns them into symbols and text.
 * Capturing stores bare addresses; asking for frames passes each one to a process-wide symbolizer,
 * which looks it up through libbacktrace under a lock and caches the answer. A trace built from
 * ready frames bypasses that step. Formatting then demangles names and puts placeholders where
 * something is unknown.
 */
#include "base/backtrace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/core.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/utf8.h"

namespace velmora {
namespace {

constexpr int kMaxFrames = 48;

class Symbolizer {
 public:
  static Symbolizer& instance() {
    // Never destroyed: other threads may still report errors while the process exits.
    static auto* const symbolizer = new Symbolizer;
    return *symbolizer;
  }

  BacktraceFrame resolve(uintptr_t ip) {
    const std::scoped_lock lock(mutex_);
    // The look-up stays under the lock because the library state is created without thread
    // support; it also means that threads asking for the same new address resolve it once.
    auto [entry, is_new] = cache_.try_emplace(ip);
    if (is_new) entry->second = look_up(ip);
    return entry->second;
  }

 private:
  static void ignore_error(void*, const char*, int) {}

  // Called once for each inlined level, innermost first; returning 0 asks for the next one.
  static int add_source_line(void* frame, uintptr_t ip, const char* file, int line, const char* function) {
    if (file == nullptr && function == nullptr) return 0;
    BacktraceSymbol& symbol = static_cast<BacktraceFrame*>(frame)->symbols->emplace_back();
    symbol.addr = ip;
    if (function != nullptr) symbol.name = function;
    if (file != nullptr) symbol.filename = file;
    if (line > 0) symbol.lineno = line;
    return 0;
  }

  // Must run after add_source_line. The symbol table knows only the function that holds the
  // address, so its name goes to the last, outermost symbol: with f inlined into g, the list is f,
  // g and only g is renamed. Without source lines, a symbol is made for it.
  static void add_enclosing_symbol(void* data, uintptr_t, const char* name, uintptr_t start, uintptr_t) {
    if (name == nullptr) return;
    auto* frame = static_cast<BacktraceFrame*>(data);
    frame->symbol_address = start;
    if (frame->symbols->empty()) frame->symbols->push_back({.addr = start});
    frame->symbols->back().name = name;
  }

  BacktraceFrame look_up(uintptr_t ip) const {
    BacktraceFrame frame{.ip = ip, .symbol_address = ip};
    frame.symbols.emplace();
    if (state_ != nullptr) {
      const uintptr_t call = ip - 1;  // a return address already belongs to the next line
      backtrace_pcinfo(state_, call, add_source_line, ignore_error, &frame);
      backtrace_syminfo(state_, call, add_enclosing_symbol, ignore_error, &frame);
    }
    return frame;
  }

  std::mutex mutex_;
  backtrace_state* const state_ = backtrace_create_state(nullptr, 0, ignore_error, nullptr);
  std::unordered_map<uintptr_t, BacktraceFrame> cache_;
};

std::string demangle(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, nullptr), &std::free);
  return readable ? readable.get() : name;
}

}  // namespace

[[gnu::noinline]] BacktraceWrapper BacktraceWrapper::capture() {
  std::array<void*, kMaxFrames> stack;
  const int depth = ::backtrace(stack.data(), kMaxFrames);
  BacktraceWrapper wrapper;
  // Slot 0 is this function itself, which noinline keeps on the stack, so a depth of 5 stores 4
  // addresses.
  if (depth > 1) wrapper.trace_ = Addresses(stack.begin() + 1, stack.begin() + depth);
  return wrapper;
}

std::vector<BacktraceFrame> BacktraceWrapper::frames() const {
  const auto* addresses = std::get_if<Addresses>(&trace_);
  if (addresses == nullptr) return std::get<std::vector<BacktraceFrame>>(trace_);
  std::vector<BacktraceFrame> resolved;
  resolved.reserve(addresses->size());
  for (void* ip : *addresses) resolved.push_back(Symbolizer::instance().resolve(reinterpret_cast<uintptr_t>(ip)));
  return resolved;
}

std::string NiceBacktrace::to_string() const {
  std::string text;
  for (size_t number = 0; const BacktraceFrame& frame : frames) {
    // Only the innermost symbol is printed, so the functions it was inlined into do not show.
    const auto symbol = frame.symbols && !frame.symbols->empty() ? frame.symbols->front() : BacktraceSymbol{};
    const bool has_file = symbol.filename && is_utf8(*symbol.filename);
    text += fmt::format("{}: {}\n\t at {}:{}:{}\n", number++, symbol.name ? demangle(*symbol.name) : "???",
                        has_file ? *symbol.filename : "???", symbol.lineno.value_or(0), symbol.colno.value_or(0));
  }
  return text;
}

}  // namespace velmora
