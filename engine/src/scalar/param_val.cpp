/*
 * Keeps a sparse list of parameters and converts it and its values to and from JSON. Entries stay
 * sorted by id, which lets lookups use binary search and lets the writer fill the gaps between
 * present entries with absent ones. The length is held apart from the entries, since the list may
 * end in absent ones.
 */
#include "scalar/param_val.h"

#include <fmt/format.h>

#include "base/panic.h"

namespace velmora {
namespace {

constexpr std::string_view kValue = "VALUE";
constexpr std::string_view kColumn = "COLUMN";
constexpr std::array kVariants = {kValue, kColumn};

/// The longest run of absent entries that the debug form lists one by one.
constexpr uint64_t kListedAbsentEntries = 8;

// In debug form, nine absent entries become one "None (9 times)" while eight are listed. Plain
// JSON writes every null, because an entry's position is its id.
void write_absent(json::Writer& out, uint64_t count) {
  if (out.is_debug() && count > kListedAbsentEntries) return out.symbol(fmt::format("None ({} times)", count));
  for (uint64_t entry = 0; entry < count; ++entry) out.null();
}

}  // namespace

ParamList::ParamList(std::initializer_list<std::optional<ParamVal>> entries) {
  for (const std::optional<ParamVal>& entry : entries) push_back(entry);
}

const ParamVal* ParamList::at(uint32_t id) const {
  if (id >= size_) [[unlikely]] {
    panic_out_of_bounds(id, size_, std::source_location::current());
  }
  const auto found = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
  return found != entries_.end() && found->first == id ? &found->second : nullptr;
}

void ParamList::push_back(std::optional<ParamVal> entry) {
  // The new entry's id is the old size, so this check keeps the cast below from cutting it off.
  check(size_ <= UINT32_MAX, "a parameter list has at most {} entries", uint64_t{UINT32_MAX} + 1);
  // `size_` is above every id present, so appending keeps the order.
  if (entry) entries_.emplace_back(static_cast<uint32_t>(size_), *std::move(entry));
  ++size_;
}

void ParamList::set(uint32_t id, ParamVal value) {
  // Widened before adding 1, as the highest 32-bit id would wrap to 0.
  extend_to(uint64_t{id} + 1);
  const auto found = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
  if (found != entries_.end() && found->first == id) {
    found->second = std::move(value);
  } else {
    // `found` is the first entry with a greater id, or the end, so inserting there keeps the
    // order.
    entries_.emplace(found, id, std::move(value));
  }
}

Status json::Codec<ParamList>::read(const json::Value& in, ParamList& out) {
  if (!in.is(Value::Kind::Array)) return in.invalid_type("a sequence");
  // Old entries are dropped first. If an item fails to read, `out` keeps the items before it.
  out = {};
  for (const Value& item : in.items()) out.push_back(TRY(json::read<std::optional<ParamVal>>(item)));
  return {};
}

void json::Codec<ParamList>::write(Writer& out, const ParamList& list) {
  out.begin_array();
  uint64_t next = 0;
  for (const auto& [id, value] : list.present()) {
    // For a list of size 4 with only id 2 present, this writes two absent entries, and the call
    // after the loop writes one.
    write_absent(out, id - next);
    if (out.is_debug()) out.begin_variant("Some");
    json::write(out, value);
    if (out.is_debug()) out.end_variant();
    next = uint64_t{id} + 1;
  }
  write_absent(out, list.size() - next);
  out.end_array();
}

Status json::Codec<ParamVal>::read(const json::Value& in, ParamVal& out) {
  const Variant variant = TRY(read_variant(in, kVariants));
  const json::Value& payload = *TRY(variant.require_payload());
  if (kVariants[variant.index] == kValue) {
    out = ParamVal(TRY(json::read<Constant>(payload)));
  } else {
    out = ParamVal(TRY(json::read<Column>(payload)));
  }
  return {};
}

void json::Codec<ParamVal>::write(Writer& out, const ParamVal& param) {
  if (const Constant* constant = param.constant()) {
    out.begin_variant(kValue);
    json::write(out, *constant);
  } else {
    out.begin_variant(kColumn);
    json::write(out, *param.column());
  }
  out.end_variant();
}

}  // namespace velmora
