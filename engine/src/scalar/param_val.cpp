#include "scalar/param_val.h"

namespace velmora {
namespace {

constexpr std::string_view kValue = "VALUE";
constexpr std::string_view kColumn = "COLUMN";
constexpr std::array kVariants = {kValue, kColumn};

}  // namespace

Status json::Codec<ParamVal>::read(const json::Value& in, ParamVal& out) {
  const Variant variant = TRY(read_variant(in, kVariants));
  const json::Value& payload = *TRY(variant.require_payload());
  if (kVariants[variant.index] == kValue) {
    out = ParamVal(TRY(json::read<Constant>(payload)));
  } else {
    out = ParamVal(TRY(json::read<Column>(payload)));
  }
  return {};
}

void json::Codec<ParamVal>::write(Writer& out, const ParamVal& param) {
  if (const Constant* constant = param.constant()) {
    out.begin_variant(kValue);
    json::write(out, *constant);
  } else {
    out.begin_variant(kColumn);
    json::write(out, *param.column());
  }
  out.end_variant();
}

}  // namespace velmora
