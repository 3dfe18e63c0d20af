// Series: a leaf that generates consecutive integers as one INT4 column, and needs no storage.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "task/plan_node.h"

namespace velmora {

/// A function that a Series applies to each of its values. Its tag stands under the key "transform".
class SeriesTransform : public json::Tagged {
 public:
  static json::Registry<SeriesTransform>& registry();

  virtual int32_t transform(int32_t value) const = 0;
};

class Series final : public json::WithFields<Series, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Series";
  static constexpr auto fields() {
    return std::tuple{field("from", &Series::from_), field("to", &Series::to_),
                      field("transform", &Series::transform_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  int32_t from_ = 0;
  int32_t to_ = 0;  // not included
  std::optional<std::shared_ptr<const SeriesTransform>> transform_;
};

}  // namespace velmora
