#include "plan/nestloop/nl_join_batch.h"

#include "base/panic.h"
#include "plan/frame/filter_project.h"

namespace velmora {
namespace {

/// An id sizes the parameter list.
constexpr uint32_t kMaxParamId = 65535;

}  // namespace

NestParamValues::NestParamValues(const NLJoinInfo& info, const DataBlock& outer, const TaskParams& params) {
  const ScalarExecState state(SlotColumns{outer}, scalar_params(params));
  for (const auto& [id, expression] : info.nest_params) {
    check(id <= kMaxParamId, "nest parameter id {} is above {}", id, kMaxParamId);
    columns_.push_back({id, expression->typ(), unwrap(expression->vectorized_eval(state))});
  }
}

void NestParamValues::bind_row(size_t row, ParamList& params) const {
  for (const auto& [id, type, values] : columns_) {
    if (params.size() <= id) params.resize(id + 1);
    params[id] = ParamVal(Constant(values.value_at(row), type));
  }
}

}  // namespace velmora
