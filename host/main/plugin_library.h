// Loading a plugin library, setting its system variables and starting it.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "host/plugin.h"
#include "options.h"

namespace velmora::host {

/// The library is never unloaded, since threads of its dependencies outlive it. Every failure is a
/// `std::runtime_error` whose text is meant for the user.
class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);

  /// Gives every system variable the value of its option, or its default.
  void set_variables(Options& options);
  /// The help text of the variables' options.
  std::string describe_variables() const;

  void init();
  void deinit();

 private:
  struct Variable {
    std::string option_name;
    const SystemVariable* record;
  };

  void add(PluginDeclaration& plugin);
  void set(const StringVariable& variable, const std::optional<Options::Option>& option);

  std::vector<PluginDeclaration*> plugins_;
  std::vector<Variable> variables_;
  std::list<std::string> string_values_;
};

}  // namespace velmora::host
