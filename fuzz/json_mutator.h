// Changes requests so that they stay JSON and mostly stay readable plans, which changes of bytes hardly ever do.
//
// Every value has a role: it is a task, an expression or a column type, or else it is known by the key that it stands
// under. The mutator learns from the seeds which values occur in each role, and exchanges like for like.
#pragma once

#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "json_tree.h"

namespace velmora::fuzz {

class JsonMutator {
 public:
  explicit JsonMutator(std::span<const std::string> seeds);

  void mutate(JsonTree& document, unsigned seed);
  /// Puts a part of `other` in the place of one that has the same role.
  void cross_over(JsonTree& document, JsonTree other, unsigned seed);

 private:
  struct Place {
    JsonTree* value;
    std::string role;
  };
  using Places = std::vector<Place>;

  static Places places_in(JsonTree& document);

  size_t below(size_t limit) { return random_() % limit; }
  auto& any_of(auto& items) { return items[below(std::size(items))]; }
  /// Null if no place has the role.
  JsonTree* any_with_role(const Places& places, std::string_view role);
  /// Each role is as likely as any other, however many places have it.
  const Place& any_place(const Places& places);

  void change_in_place(JsonTree& value);
  void change_number(std::string& text);
  void change_items(std::vector<JsonTree>& items);
  void wrap(const Place& place, JsonTree wrapper);

  std::minstd_rand random_;
  std::map<std::string, std::vector<JsonTree>> known_;  // by role
};

}  // namespace velmora::fuzz
