/*
 * Changes one place of a JSON document per call, chosen by its role. The constructor sorts the
 * values of the seeds by role, and a mutation then edits a value, exchanges it for another or
 * nests it in a known one. Crossing over takes the replacement from a second document instead.
 * Both start by listing the places as pointers into the tree and seed the generator anew, so equal
 * arguments give equal results.
 */
#include "json_mutator.h"

#include <algorithm>
#include <set>

#include "scalar/scalar.h"

extern "C" size_t LLVMFuzzerMutate(char* data, size_t size, size_t max_size);

namespace velmora::fuzz {
namespace {

using enum JsonTree::Kind;

// clang-format off
constexpr std::string_view kEdgeNumbers[] = {
    "0", "1", "-1", "2", "63", "64", "65", "255", "4095", "4096", "4097", "32767", "-32768", "65536", "1000000",
    "2147483647", "-2147483648", "4294967295", "4294967296", "1099511627776", "4611686018427387904",
    "9223372036854775807", "-9223372036854775808", "9223372036854775808", "18446744073709551615",
    "-0.0", "0.5", "3e38", "1.7e308", "5e-324",
};
// clang-format on

bool is_expression(const JsonTree& value) {
  static const std::vector<std::string_view> tags = ScalarNode::registry().tags();
  const JsonTree* tag = value.member("type");
  // The binary search needs the registry to give its tags in sorted order.
  return tag != nullptr && std::ranges::binary_search(tags, tag->text);
}

// The first match wins, so what a value is counts for more than its key. Items of an array under
// "args" have the role "args[]". A "type" is qualified by its parent, as in "expression.type", so
// that tags of different kinds of objects are not mixed.
std::string role_of(const JsonTree& value, const JsonTree& parent, const std::string& parent_role) {
  if (value.member("task_id") != nullptr) return "task";
  if (is_expression(value)) return "expression";
  if (value.kind == String && std::ranges::count(kColumnTypeNames, value.text) != 0) return "column type";
  if (parent.kind == Array) return parent_role + "[]";
  return value.key == "type" ? parent_role + ".type" : value.key;
}

// Taking the replacement by value matters: it may be a copy of a part of `value` or of something
// around it, and must survive the assignment. The key stays, so the parent keeps its member.
void replace(JsonTree& value, JsonTree replacement) {
  replacement.key = std::move(value.key);
  value = std::move(replacement);
}

}  // namespace

JsonMutator::JsonMutator(std::span<const std::string> seeds) {
  std::set<std::string> seen;
  for (const std::string& seed : seeds) {
    JsonTree document = JsonTree::parse(seed).value();
    for (const auto& [value, role] : places_in(document)) {
      // A value that recurs in a role is kept once, so that frequent ones are not drawn more
      // often. It is copied because the document ends with this round.
      if (seen.insert(role + value->to_string()).second) known_[role].push_back(*value);
    }
  }
}

void JsonMutator::mutate(JsonTree& document, unsigned seed) {
  random_.seed(seed);
  const Places places = places_in(document);
  if (places.empty()) return;
  // A change can leave the pointers in `places` dangling, so each branch below makes a single
  // change and ends the call.
  const Place& place = any_place(places);
  const auto known = known_.find(place.role);
  const size_t choice = below(20);

  if (choice == 0) return replace(*place.value, below(2) == 0 ? JsonTree() : *any_of(places).value);
  if (choice < 3) return replace(*place.value, *any_with_role(places, place.role));
  // Of 20 choices 8 edit the value, 5 take a known one and 4 wrap it. If the seeds had nothing in
  // this role, all 17 edit, and the lines below can rely on `known`.
  if (choice < 11 || known == known_.end()) return change_in_place(*place.value);
  if (choice < 16) return replace(*place.value, any_of(known->second));
  wrap(place, any_of(known->second));
}

void JsonMutator::cross_over(JsonTree& document, JsonTree other, unsigned seed) {
  random_.seed(seed);
  const Places places = places_in(document);
  if (places.empty()) return;
  const Place& place = any_place(places);
  // The pointer leads into `other`, not into the temporary list, so it is still valid here.
  // Without a common role the document stays as it is.
  if (const JsonTree* part = any_with_role(places_in(other), place.role)) replace(*place.value, *part);
}

// Goes through the tree level by level, with the list serving as its own queue. The root is not a
// place, so a document without items has none.
JsonMutator::Places JsonMutator::places_in(JsonTree& document) {
  Places places;
  for (JsonTree& item : document.items) places.push_back({&item, role_of(item, document, "")});
  for (size_t next = 0; next < places.size(); ++next) {
    // A copy, because push_back may move the list while the parent is still in use.
    const Place parent = places[next];
    for (JsonTree& item : parent.value->items) places.push_back({&item, role_of(item, *parent.value, parent.role)});
  }
  return places;
}

JsonTree* JsonMutator::any_with_role(const Places& places, std::string_view role) {
  std::vector<JsonTree*> values;
  for (const Place& place : places) {
    if (place.role == role) values.push_back(place.value);
  }
  return values.empty() ? nullptr : any_of(values);
}

// Draws a role first and then one of its places, so a lone task is as likely as all of a hundred
// numbers under one key. The list must not be empty, and the result refers into it.
const JsonMutator::Place& JsonMutator::any_place(const Places& places) {
  std::map<std::string_view, std::vector<const Place*>> by_role;
  for (const Place& place : places) by_role[place.role].push_back(&place);
  return *any_of(std::next(by_role.begin(), static_cast<ptrdiff_t>(below(by_role.size())))->second);
}

void JsonMutator::change_in_place(JsonTree& value) {
  switch (value.kind) {
    // Throws if no seed contained an expression.
    case Null: return replace(value, any_of(known_.at("expression")));
    case Bool: value.text = value.text == "true" ? "false" : "true"; return;
    case Number: return change_number(value.text);
    case String: {
      const size_t size = value.text.size();
      // Leaves libFuzzer room to grow the text by up to 8 bytes; the length that it returns then
      // cuts off the rest.
      value.text.resize(size + 8);
      return value.text.resize(LLVMFuzzerMutate(value.text.data(), size, value.text.size()));
    }
    case Array:
    case Object: return change_items(value.items);
  }
}

void JsonMutator::change_number(std::string& text) {
  // A third of the time a number below a random power of two from 1 to 256, which favours small
  // ones.
  text = below(3) == 0 ? std::to_string(below(1 << below(9))) : any_of(kEdgeNumbers);
}

void JsonMutator::change_items(std::vector<JsonTree>& items) {
  // The cases below draw an item, and drawing from nothing would divide by zero.
  if (items.empty()) return items.push_back({.kind = Number, .text = std::to_string(below(4))});
  switch (below(4)) {
    case 0: items.erase(items.begin() + static_cast<ptrdiff_t>(below(items.size()))); return;
    // The copy includes the key, so an object gets the same key twice.
    case 1: return items.push_back(JsonTree(any_of(items)));
    case 2: return std::swap(any_of(items), any_of(items));
    default: return items.clear();
  }
}

/// Makes the value an input of `wrapper`, which is how plans and expressions grow deeper.
void JsonMutator::wrap(const Place& place, JsonTree wrapper) {
  // The old value has to go into the wrapper before it is overwritten. If the wrapper has no part
  // in this role, it simply takes the place and the old value is lost.
  if (JsonTree* input = any_with_role(places_in(wrapper), place.role)) replace(*input, *place.value);
  replace(*place.value, std::move(wrapper));
}

}  // namespace velmora::fuzz
