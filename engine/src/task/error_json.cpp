/*
 * Translates an Error to JSON and back for exchange with a peer. The form structs describe the
 * payload of each variant, and kVariants ties variant names to Error::Kind in both directions.
 * Writing copies the error into a form and serialises it; reading picks the variant, fills its
 * form strictly and rebuilds the Error. Backtraces go through convert_frames either way.
 */
#include "task/error_json.h"

#include "base/backtrace.h"
#include "base/utf8.h"
#include "json/fields.h"

namespace velmora {
namespace {

// Indexed by the value of Error::Kind when writing, and cast back to it when reading. The order
// must therefore match the enumerators: a swap here would silently turn one kind of error into
// another.
constexpr std::array<std::string_view, 4> kVariants = {"TaskTimeoutErr", "Panic", "InternalErr", "TaskCancel"};

// A peer's error is read strictly: a member that none of these forms has means the peer speaks another version of
// them, and its error must not pass for one it did not send.

struct SymbolForm {
  static constexpr std::string_view type_name = "BacktraceSymbol";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields() {
    return std::tuple{field("name", &SymbolForm::name).always_given(), field("addr", &SymbolForm::addr).always_given(),
                      field("filename", &SymbolForm::filename).always_given(),
                      field("lineno", &SymbolForm::lineno).always_given(),
                      field("colno", &SymbolForm::colno).always_given()};
  }

  // Kept as bytes, so a symbol name that is not valid UTF-8 can still be sent. The file name is a
  // string and has to pass has_valid_paths.
  std::optional<std::vector<uint8_t>> name;
  std::optional<uint64_t> addr;
  std::optional<std::string> filename;
  std::optional<uint32_t> lineno;
  std::optional<uint32_t> colno;
};

struct FrameForm {
  static constexpr std::string_view type_name = "BacktraceFrame";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields() {
    return std::tuple{field("ip", &FrameForm::ip), field("symbol_address", &FrameForm::symbol_address),
                      field("module_base_address", &FrameForm::module_base_address).always_given(),
                      field("symbols", &FrameForm::symbols).always_given()};
  }

  uint64_t ip = 0;
  uint64_t symbol_address = 0;
  std::optional<uint64_t> module_base_address;
  // Absent and empty are different states, and convert_frames keeps them apart.
  std::optional<std::vector<SymbolForm>> symbols;
};

struct BacktraceForm {
  static constexpr std::string_view type_name = "Backtrace";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields() { return std::tuple{field("frames", &BacktraceForm::frames)}; }

  std::vector<FrameForm> frames;
};

// The payload of the two kinds that carry no data, timeout and cancel. It is still read as a
// struct, so that an unexpected member is refused.
struct EmptyForm {
  static constexpr std::string_view type_name = "Error";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields() { return std::tuple{}; }
};

struct PanicForm {
  static constexpr std::string_view type_name = "Panic";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields() { return std::tuple{field("message", &PanicForm::message)}; }

  std::string message;
};

struct InternalForm {
  static constexpr std::string_view type_name = "InternalErr";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields() {
    return std::tuple{field("detail", &InternalForm::detail), field("backtrace", &InternalForm::backtrace)};
  }

  std::string detail;
  BacktraceForm backtrace;
};

/// Converts between frames and their forms, which differ only in that a form has a symbol's name as a list of bytes.
template <class To, class From>
std::vector<To> convert_frames(const std::vector<From>& frames) {
  // Both the frame and the symbol are built by position, so the members of the forms must stay in
  // the same order as those of the backtrace types.
  std::vector<To> converted;
  for (const From& frame : frames) {
    To& to = converted.emplace_back(To{frame.ip, frame.symbol_address, frame.module_base_address, std::nullopt});
    // Leaves `symbols` unset for a frame that has none, instead of giving it an empty list.
    if (!frame.symbols) continue;
    to.symbols.emplace();
    for (const auto& symbol : *frame.symbols) {
      to.symbols->push_back({std::nullopt, symbol.addr, symbol.filename, symbol.lineno, symbol.colno});
      // The name is the one member whose type differs between the two sides, so it starts out
      // empty above and is copied here element by element.
      if (symbol.name) to.symbols->back().name.emplace(symbol.name->begin(), symbol.name->end());
    }
  }
  return converted;
}

// A frame without symbols, or a symbol without a file name, has nothing to check and passes.
bool has_valid_paths(const FrameForm& frame) {
  return !frame.symbols ||
         std::ranges::all_of(*frame.symbols, [](const SymbolForm& s) { return !s.filename || is_utf8(*s.filename); });
}

// Reads the payload of a variant into its form. The name, such as "variant Error::Panic", only
// serves the error messages. A variant that came without a payload is refused, even where the form
// has no members.
template <class Form>
Result<Form> read_form(const json::Variant& variant) {
  const std::string name = fmt::format("variant Error::{}", kVariants[variant.index]);
  if (variant.payload == nullptr) return variant.whole->error("invalid type: unit variant, expected struct " + name);
  Form form;
  TRY(json::read_fields(*variant.payload, form, name));
  return form;
}

}  // namespace

Result<std::string> error_to_json(const Error& error) {
  json::Writer out;
  out.begin_variant(kVariants[std::to_underlying(error.kind())]);
  if (error.kind() == Error::Kind::InternalErr) {
    const InternalForm form{error.text(), {convert_frames<FrameForm>(error.backtrace().frames())}};
    // Checked before the form is written. On failure the whole conversion fails, and the writer
    // with its opened variant is simply dropped.
    if (!std::ranges::all_of(form.backtrace.frames, has_valid_paths)) {
      return internal_error("path contains invalid UTF-8 characters");
    }
    json::write(out, form);
  } else if (error.kind() == Error::Kind::Panic) {
    json::write(out, PanicForm{error.text()});
  } else {
    json::write(out, EmptyForm{});
  }
  out.end_variant();
  return std::move(out).take();
}

Result<Error> error_from_json(std::string_view text) {
  const json::Value document = TRY(json::parse(text));
  const json::Variant variant = TRY(json::read_variant(document, kVariants));
  // The index is a position in kVariants, which has the same order as the enumerators.
  const auto kind = static_cast<Error::Kind>(variant.index);
  if (kind == Error::Kind::InternalErr) {
    InternalForm form = TRY(read_form<InternalForm>(variant));
    return Error::internal(std::move(form.detail),
                           BacktraceWrapper(convert_frames<BacktraceFrame>(form.backtrace.frames)));
  }
  if (kind == Error::Kind::Panic) return Error::panic(TRY(read_form<PanicForm>(variant)).message);
  // Nothing is kept from the payload; reading it only makes sure that it is an empty struct. Two
  // kinds are left at this point, so a single test tells them apart.
  TRY(read_form<EmptyForm>(variant));
  return kind == Error::Kind::TaskCancel ? Error::task_cancel() : Error::task_timeout();
}

}  // namespace velmora
