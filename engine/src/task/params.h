// The parameters of one execution.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "json/fields.h"
#include "scalar/param_val.h"

namespace velmora {

/// Copies share the external parameters; only the statement parameters are copied.
struct TaskParams {
  static constexpr std::string_view type_name = "TaskParams";
  static constexpr auto fields() {
    return std::tuple{field("exec_params", &TaskParams::exec_params),
                      field("extern_params", &TaskParams::extern_params)};
  }

  /// The positions of the parameters that are present.
  std::set<uint32_t> ids() const;
  std::set<uint32_t> extern_ids() const;

  ParamList exec_params;
  std::shared_ptr<const ParamList> extern_params = std::make_shared<const ParamList>();
};

}  // namespace velmora
