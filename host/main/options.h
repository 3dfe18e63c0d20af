// The command line of the host.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::host {

/// Options of the forms `--name=value`, `--name value` and `--name`; '-' and '_' in a name are the same.
/// Whoever knows an option takes it, so that what is left in the end is unknown. Every failure is a
/// `std::runtime_error` whose text is meant for the user.
class Options {
 public:
  struct Option {
    std::string name;
    std::optional<std::string> value;

    const std::string& required_value() const;
    int integer_value(int minimum, int maximum) const;
  };

  explicit Options(std::span<char* const> arguments);

  /// Removes every occurrence of the option and gives the last.
  std::optional<Option> take(std::string_view name);
  void refuse_remaining() const;

 private:
  std::vector<Option> options_;
};

}  // namespace velmora::host
