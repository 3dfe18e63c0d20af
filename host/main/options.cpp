/*
 * Splits the command line into names with optional values, then hands them out by name. The
 * constructor parses everything up front without knowing which names are valid. Each `take`
 * removes what it matches, so `refuse_remaining` gives a correct verdict only after the last
 * `take`. Values stay text until the taker asks for a number.
 */
#include "options.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace velmora::host {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  const auto unify = [](char c) { return c == '-' ? '_' : c; };
  return std::ranges::equal(a, b, {}, unify, unify);
}

}  // namespace

const std::string& Options::Option::required_value() const {
  if (!value || value->empty()) throw std::runtime_error(fmt::format("option '--{}' needs a value", name));
  return *value;
}

int Options::Option::integer_value(int minimum, int maximum) const {
  const std::string& text = required_value();
  int number = 0;
  // `from_chars` stops at the first character that does not fit, so `end` must be checked to
  // refuse "12x". A number too large for int sets `error`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size() || number < minimum || number > maximum) {
    throw std::runtime_error(
        fmt::format("option '--{}' needs a number from {} to {}, not '{}'", name, minimum, maximum, text));
  }
  return number;
}

Options::Options(std::span<char* const> arguments) {
  for (std::string_view argument : arguments) {
    if (argument.starts_with("--")) {
      argument.remove_prefix(2);
      const size_t equals = argument.find('=');
      // Without '=', `equals` is npos and the whole argument is the name. `--name=` stores an
      // empty value, which still counts as present, so the next argument is not attached to it.
      options_.push_back({.name = std::string(argument.substr(0, equals))});
      if (equals != std::string_view::npos) options_.back().value = argument.substr(equals + 1);
    } else if (!options_.empty() && !options_.back().value && !argument.starts_with('-')) {
      options_.back().value = argument;
    } else {
      throw std::runtime_error(fmt::format("unexpected argument '{}'; see --help", argument));
    }
  }
}

std::optional<Options::Option> Options::take(std::string_view name) {
  std::optional<Option> last;
  std::erase_if(options_, [&](const Option& option) {
    if (!same_name(option.name, name)) return false;
    // Overwritten at each match: `--x=1 --x=2` gives 2.
    last = option;
    return true;
  });
  return last;
}

void Options::refuse_remaining() const {
  if (options_.empty()) return;
  throw std::runtime_error(fmt::format("unknown option '--{}'; see --help", options_.front().name));
}

}  // namespace velmora::host
