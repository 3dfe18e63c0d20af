// Which collations exist, and what the strings library calls each of them.
#pragma once

#include <string>
#include <vector>

namespace velmora::ctype {

struct CollationName {
  std::string name;          ///< As plans and table definitions spell it.
  std::string library_name;  ///< As the strings library does.
};

/// Every collation, in registration order.
std::vector<CollationName> collation_names();

}  // namespace velmora::ctype
