// The one class of node behind every comparison, arithmetic operator and cast over fixed-width types. They differ only
// in their tag and kernel.
#pragma once

#include <string>
#include <string_view>

#include "scalar/kernel/kernel.h"

namespace velmora {

/// Registers a kind of node, {"type":tag,"inputs":[...]}, under its tag and under its signature.
void add_operator(std::string tag, std::string signature, Kernel kernel);

/// How tags spell a type: "i4", "f8", "Date", "TimestampTz".
std::string_view tag_word(ColumnType type);
/// How signatures spell a type: "int4", "float8", "date", "timestamptz".
std::string_view sql_name(ColumnType type);
/// An operator symbol or function name with the kernel's operand types: "<(int2,int4)".
std::string signature_of(std::string_view name, const Kernel& kernel);

/// Calls `visit.operator()<Left, Right>()` for every ordered pair of the types.
template <ColumnType... Types, class Visit>
void for_each_type_pair(Visit visit) {
  const auto with_left = [&]<ColumnType Left>() { (visit.template operator()<Left, Types>(), ...); };
  (with_left.template operator()<Types>(), ...);
}

/// Integers meet integers and floats meet floats.
template <class Visit>
void for_each_number_pair(Visit visit) {
  for_each_type_pair<ColumnType::INT2, ColumnType::INT4, ColumnType::INT8>(visit);
  for_each_type_pair<ColumnType::FLOAT4, ColumnType::FLOAT8>(visit);
}

}  // namespace velmora
