// Makes an AggregateFunction of a core, which is the part that differs from family to family. A core has a field
// table, a `State` type, and these members, whose steps are given typed states:
//
//   static Core from(const ScalarAggref&);
//   State initial() const;                            // optional; the default is State{}
//   Status transfn(const DataBlock&, States<State>) const;
//   Status combinefn(const DataBlock&, States<State>) const;
//   Column serializefn(States<State>) const;          // optional, with serialize_type(); the default is state images
//   Result<Column> finalfn(States<State>) const;
//   Column defaultfn() const;
//   std::optional<ColumnType> input_type() const;
#pragma once

#include "plan/aggregate/functions/partial_states.h"

namespace velmora {

template <class Core>
class AggregateKind final : public AggregateFunction {
  using State = Core::State;
  static constexpr bool kOwnPartialForm = requires { &Core::serializefn; };

 public:
  static constexpr auto fields() {
    return std::tuple{field("inner", &AggregateKind::inner_), field("aggref", &AggregateKind::aggref_)};
  }

  static NewAggregate make(std::string_view tag, const ScalarAggref& aggref) {
    return std::make_shared<AggregateKind>(tag, Core::from(aggref), aggref);
  }

  static Result<Aggregate> read(std::string_view tag, const json::Value& in) {
    auto kind = std::make_shared<AggregateKind>(tag, Core{}, ScalarAggref{});
    TRY(json::read_fields(in, *kind, tag));
    return kind;
  }

  AggregateKind(std::string_view tag, Core inner, ScalarAggref aggref)
      : tag_(tag), inner_(std::move(inner)), aggref_(std::move(aggref)) {}

  std::string_view tag() const override { return tag_; }
  void write_fields(json::Writer& out) const override { json::write_fields(out, *this); }

  StateLayout state_layout() const override { return {alignof(State), sizeof(State)}; }

  void init_state(StateRows rows, size_t offset) const noexcept override {
    for (std::byte* row : rows) {
      if constexpr (requires { inner_.initial(); }) {
        new (row + offset) State(inner_.initial());
      } else {
        new (row + offset) State{};
      }
    }
  }

  bool need_deinit() const override { return !std::is_trivially_destructible_v<State>; }

  void deinit_state(StateRows rows, size_t offset) const noexcept override {
    for (std::byte* row : rows) std::destroy_at(reinterpret_cast<State*>(row + offset));
  }

  Status transfn(const DataBlock& block, StateAddrs states, size_t offset) const override {
    TRY(check_state_count(block, states));
    return inner_.transfn(block, {states, offset, block.num_rows()});
  }

  Status combinefn(const DataBlock& block, StateAddrs states, size_t offset) const override {
    TRY(check_state_count(block, states));
    return inner_.combinefn(block, {states, offset, block.num_rows()});
  }

  Column serializefn(StateRows rows, size_t offset) const override {
    if constexpr (kOwnPartialForm) {
      return inner_.serializefn({{rows}, offset});
    } else {
      return state_images(States<State>({rows}, offset));
    }
  }

  Result<Column> finalfn(StateRows rows, size_t offset) const override { return inner_.finalfn({{rows}, offset}); }
  Column defaultfn() const override { return inner_.defaultfn(); }

  const ScalarAggref& aggref() const override { return aggref_; }
  ScalarAggref& aggref_mut() override { return aggref_; }
  std::optional<ColumnType> input_type() const override { return inner_.input_type(); }

  ColumnType serialize_type() const override {
    if constexpr (kOwnPartialForm) {
      return inner_.serialize_type();
    } else {
      return ColumnType::BINARY;
    }
  }

 private:
  std::string_view tag_;
  Core inner_;
  ScalarAggref aggref_;
};

}  // namespace velmora
