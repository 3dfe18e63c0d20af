// The process-wide table of collations and the look-ups over it.
#include <strings.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "collation_names.h"
#include "ctype_lib/ctype_lib.h"
#include "strings_library.h"

namespace velmora::ctype {
namespace {

/// Lets the library build its own tables. It also looks for collations defined in files; none is ever found, so the
/// set does not depend on what the machine has installed.
void start_library() {
  // The failed look at the file system records an error number in the library's thread state, which must exist.
  my_init();
  charsets_dir = "/dev/null/";
  get_collation_number("binary", 0);
  my_thread_end();
}

class Registry {
 public:
  /// Never destroyed: threads may still look collations up while the process exits.
  static Registry& instance() {
    static auto* registry = new Registry;
    return *registry;
  }

  CHARSET_INFO* find(std::string_view name) {
    const auto entry = coll_name_map_.find(name);
    if (entry == coll_name_map_.end()) return nullptr;
    // The library readies a record when it is first asked for. A Unicode tailoring takes megabytes and milliseconds,
    // so only those in use are.
    const std::scoped_lock lock(library_mutex_);
    return get_charset_by_name(entry->second.c_str(), 0);
  }

  const char* const* all_names() const { return all_charsets_names_.data(); }

  const char* default_of(std::string_view charset) const {
    const auto entry = defaults_.find(charset);
    return entry == defaults_.end() ? nullptr : entry->second;
  }

 private:
  Registry() {
    start_library();
    for (const CollationName& collation : collation_names()) add_compiled_collation(collation);
    all_charsets_names_.push_back(nullptr);
    defaults_["utf8mb4"] = "utf8mb4_0900_ai_ci";
    defaults_["utf8"] = defaults_["utf8mb3"];
  }

  void add_compiled_collation(const CollationName& collation) {
    const unsigned number = get_collation_number(collation.library_name.c_str(), 0);
    if (number == 0) return;
    const char* name = coll_name_map_.emplace(collation.name, collation.library_name).first->first.c_str();
    all_charsets_names_.push_back(name);
    CHARSET_INFO* record = all_charsets[number];
    if ((record->state & MY_CS_PRIMARY) != 0) defaults_[record->cs_name.str] = name;
  }

  std::map<std::string, std::string, std::less<>> coll_name_map_;
  std::vector<const char*> all_charsets_names_;
  std::map<std::string_view, const char*> defaults_;
  std::mutex library_mutex_;
};

struct Alias {
  std::string_view prefix;
  std::string_view stands_for;
};

constexpr Alias kAliases[] = {{"utf8mb3_", "utf8_"}, {"utf8mb4_no_0900_", "utf8mb4_da_0900_"}};

}  // namespace
}  // namespace velmora::ctype

using velmora::ctype::Registry;

CHARSET_INFO* get_collation_by_name(const char* name) {
  Registry& registry = Registry::instance();
  if (CHARSET_INFO* record = registry.find(name)) return record;
  for (const auto [prefix, stands_for] : velmora::ctype::kAliases) {
    if (strncasecmp(name, prefix.data(), prefix.size()) == 0) {
      return registry.find(std::string(stands_for) + (name + prefix.size()));
    }
  }
  return nullptr;
}

const char* const* get_all_collations() { return Registry::instance().all_names(); }

const char* get_default_collation_name(const char* charset_name) {
  return Registry::instance().default_of(charset_name);
}
