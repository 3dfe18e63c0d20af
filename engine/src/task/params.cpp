/*
 * Collects the positions of present parameters into ordered sets.
 */
#include "task/params.h"

namespace velmora {
namespace {

std::set<uint32_t> present_positions(const ParamList& params) {
  std::set<uint32_t> positions;
  // The end hint makes insertion cheap while ids ascend; any other order still gives the same set.
  for (const auto& [id, value] : params.present()) positions.insert(positions.end(), id);
  return positions;
}

}  // namespace

std::set<uint32_t> TaskParams::ids() const { return present_positions(exec_params); }
std::set<uint32_t> TaskParams::extern_ids() const { return present_positions(*extern_params); }

}  // namespace velmora
