// Operators that share one class and differ only in a row of a table.
#pragma once

#include <span>
#include <string>

#include "scalar/scalar.h"
#include "scalar/scalar_func.h"

namespace velmora {

/// The base of such a class. A `Member` is the table's row type, with at least `tag` and `signature`. `Kind` has
/// `fields()` and is constructed from a member, optionally followed by the arguments of a ScalarFunc constructor.
template <class Kind, class Member>
class OperatorFamily : public ParentNode {
 public:
  explicit OperatorFamily(const Member& member) : member_(&member) {}
  OperatorFamily(const Member& member, ExprList input, ColumnType = {}, const std::string& = {})
      : ParentNode(std::move(input)), member_(&member) {}

  /// Registers the tag and the signature of each member. The table must outlive every node.
  static void add_members(std::span<const Member> members) {
    for (const Member& member : members) {
      registry().add(member.tag, [&member](const json::Value& in) -> Result<Expr> {
        auto node = std::make_shared<Kind>(member);
        TRY(json::read_fields(in, *node, member.tag));
        return node;
      });
      ScalarFunc::add(std::string(member.signature),
                      [&member](ExprList input, ColumnType typ, const std::string& name) {
                        return std::make_shared<const Kind>(member, std::move(input), typ, name);
                      });
    }
  }

  std::string_view tag() const final { return member_->tag; }
  void write_fields(json::Writer& out) const final { json::write_fields(out, static_cast<const Kind&>(*this)); }

  bool equal(const ScalarNode& other) const final {
    const Kind* same = other.as<Kind>();
    return same != nullptr && same->member_ == member_ && equal_operator_fields(static_cast<const Kind&>(*this), *same);
  }

  std::shared_ptr<ScalarNode> clone() const final { return clone_by_fields(static_cast<const Kind&>(*this)); }

 protected:
  const Member* member_;
};

}  // namespace velmora
