#include "task/params.h"

namespace velmora {
namespace {

std::set<uint32_t> present_positions(const ParamList& params) {
  std::set<uint32_t> positions;
  for (uint32_t position = 0; position < params.size(); ++position) {
    if (params[position]) positions.insert(positions.end(), position);
  }
  return positions;
}

}  // namespace

std::set<uint32_t> TaskParams::ids() const { return present_positions(exec_params); }
std::set<uint32_t> TaskParams::extern_ids() const { return present_positions(*extern_params); }

}  // namespace velmora
