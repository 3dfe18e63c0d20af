#include "json_tree.h"

#include <algorithm>

#include "json/writer.h"

namespace velmora::fuzz {
namespace {

using enum JsonTree::Kind;

JsonTree copy_of(const json::Value& value) {
  JsonTree tree{.kind = value.kind(), .text = value.text(), .key = value.key()};
  tree.items.reserve(value.items().size());
  for (const json::Value& item : value.items()) tree.items.push_back(copy_of(item));
  return tree;
}

void write_string(std::string_view text, std::string& out) {
  json::Writer writer;
  writer.string(text);
  out += std::move(writer).take();
}

void write(const JsonTree& tree, std::string& out) {
  if (tree.kind == Null) return void(out += "null");
  if (tree.kind == String) return write_string(tree.text, out);
  if (tree.kind == Bool || tree.kind == Number) return void(out += tree.text);

  out += tree.kind == Object ? '{' : '[';
  for (const JsonTree& item : tree.items) {
    if (&item != tree.items.data()) out += ',';
    if (tree.kind == Object) {
      write_string(item.key, out);
      out += ':';
    }
    write(item, out);
  }
  out += tree.kind == Object ? '}' : ']';
}

}  // namespace

std::optional<JsonTree> JsonTree::parse(std::string_view text) {
  const Result<json::Value> value = json::parse(text);
  return value ? std::optional(copy_of(*value)) : std::nullopt;
}

std::string JsonTree::to_string() const {
  std::string out;
  write(*this, out);
  return out;
}

const JsonTree* JsonTree::member(std::string_view name) const {
  const auto found = std::ranges::find(items, name, &JsonTree::key);
  return found == items.end() ? nullptr : &*found;
}

}  // namespace velmora::fuzz
