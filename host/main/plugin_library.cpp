/*
 * Loads a shared library, checks that its declarations have the layout this host expects, and
 * drives the plugins in it. The constructor collects plugins and their variables through `add`,
 * which rejects unsupported kinds, so later methods need not check again. `set_variables` then
 * writes through pointers into the library's own variables, and must run before `init` if the
 * plugins are to start with their options. String values are kept in this object, which therefore
 * has to outlive their use by the plugins.
 */
#include "plugin_library.h"

#include <dlfcn.h>
#include <fmt/core.h>

#include <filesystem>
#include <stdexcept>

namespace velmora::host {
namespace {

template <class T>
T& find_symbol(void* library, const char* name) {
  // The symbol is a data object, so its address is that of a T inside the library, and the
  // reference refers to the library's own storage.
  void* address = dlsym(library, name);
  if (!address) throw std::runtime_error(fmt::format("not a plugin: {}", dlerror()));
  return *static_cast<T*>(address);
}

int type_of(const SystemVariable& variable) { return variable.flags & kVariableTypeMask; }

/// The record that `header` is the first member of.
template <class Record>
const Record& record_of(const SystemVariable& header) {
  // Valid only if `flags` names the type that Record stands for; callers test `type_of` first.
  return reinterpret_cast<const Record&>(header);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
  // dlopen would look for a bare file name on the library path.
  void* library = dlopen(std::filesystem::absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(fmt::format("cannot load the plugin: {}", dlerror()));

  const int version = find_symbol<int>(library, "_mysql_plugin_interface_version_");
  const int record_size = find_symbol<int>(library, "_mysql_sizeof_struct_st_plugin_");
  // The low byte of the version may differ: 0x0104 and 0x0100 both give 1. The record size must
  // match exactly, because the loop below steps through an array of these records.
  if (version >> 8 != kPluginInterfaceVersion >> 8 || record_size != sizeof(PluginDeclaration)) {
    throw std::runtime_error(fmt::format("{} has the incompatible plugin interface {:#06x}", path, version));
  }
  // A declaration with a null name ends the array.
  for (auto* plugin = &find_symbol<PluginDeclaration>(library, "_mysql_plugin_declarations_"); plugin->name; ++plugin) {
    add(*plugin);
  }
}

void PluginLibrary::add(PluginDeclaration& plugin) {
  if (plugin.type != kDaemonPlugin || !plugin.descriptor ||
      static_cast<const DaemonDescriptor*>(plugin.descriptor)->interface_version != kDaemonInterfaceVersion) {
    throw std::runtime_error(fmt::format("{} is not a daemon plugin for this host", plugin.name));
  }
  plugins_.push_back(&plugin);
  // The list may be absent; otherwise a null entry ends it.
  for (const auto* entry = plugin.system_variables; entry && *entry; ++entry) {
    std::string name = fmt::format("{}_{}", plugin.name, (*entry)->name);
    // With other types refused here, the later methods can treat whatever is not an int as a
    // string.
    if (type_of(**entry) != kVariableInt && type_of(**entry) != kVariableString) {
      throw std::runtime_error(fmt::format("the type of the system variable {} is not supported", name));
    }
    variables_.push_back({std::move(name), *entry});
  }
}

void PluginLibrary::set_variables(Options& options) {
  for (const auto& [name, record] : variables_) {
    // Taking the option also removes it, so that it is not refused as unknown later.
    const auto option = options.take(name);
    if (type_of(*record) == kVariableInt) {
      const auto& variable = record_of<IntVariable>(*record);
      *variable.value = option ? option->integer_value(variable.minimum, variable.maximum) : variable.default_value;
    } else {
      set(record_of<StringVariable>(*record), option);
    }
  }
}

// The plugin receives a bare `char*`. A `std::list` does not move its strings when it grows, so
// pointers given out earlier stay valid; a vector could move them. With an optional argument, a
// bare `--name` sets null, while other string variables need a nonempty value.
void PluginLibrary::set(const StringVariable& variable, const std::optional<Options::Option>& option) {
  if (!option) {
    *variable.value = variable.default_value;
  } else if (variable.header.flags & kVariableOptionalArgument) {
    *variable.value = option->value ? string_values_.emplace_back(*option->value).c_str() : nullptr;
  } else {
    *variable.value = string_values_.emplace_back(option->required_value()).c_str();
  }
}

std::string PluginLibrary::describe_variables() const {
  std::string text;
  for (const auto& [name, record] : variables_) {
    const bool is_int = type_of(*record) == kVariableInt;
    const char* default_text = is_int ? nullptr : record_of<StringVariable>(*record).default_value;
    text += fmt::format("  --{}={}\n      {} (default: {})\n", name, is_int ? "N" : "TEXT", record->comment,
                        is_int ? std::to_string(record_of<IntVariable>(*record).default_value)
                               : std::string(default_text ? default_text : "none"));
  }
  return text;
}

void PluginLibrary::init() {
  for (PluginDeclaration* plugin : plugins_) {
    // A nonzero result means failure, and the plugins after this one are then not started.
    if (plugin->init && plugin->init(plugin) != 0) {
      throw std::runtime_error(fmt::format("the plugin {} failed to start", plugin->name));
    }
  }
}

void PluginLibrary::deinit() {
  for (PluginDeclaration* plugin : plugins_) {
    if (plugin->deinit) plugin->deinit(plugin);
  }
}

}  // namespace velmora::host
