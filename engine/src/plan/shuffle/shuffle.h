// What the two shuffles share. An aggregation builds them for its worker tasks, and no plan can name or carry one.
#pragma once

#include "plan/aggregate/keys/key_columns.h"
#include "task/plan_node.h"

namespace velmora {

class Shuffle : public PlanNode {
 public:
  std::string_view tag() const final { refuse(); }
  void write_fields(json::Writer&) const final { refuse(); }

 protected:
  Shuffle(std::string_view name, KeyColumns keys) : name_(name), keys_(std::move(keys)) {}

  const KeyColumns& keys() const { return keys_; }

 private:
  [[noreturn]] void refuse() const {
    panic(
        "internal error: entered unreachable code: {} operator is only used internally and cannot be "
        "serialized/deserialized",
        name_);
  }

  std::string_view name_;
  KeyColumns keys_;
};

}  // namespace velmora
