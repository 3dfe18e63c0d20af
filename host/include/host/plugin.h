// How a plugin declares itself and its system variables to the host.
//
// A plugin is a shared library that exports three symbols with C linkage:
//   int _mysql_plugin_interface_version_               kPluginInterfaceVersion
//   int _mysql_sizeof_struct_st_plugin_                sizeof(PluginDeclaration)
//   PluginDeclaration _mysql_plugin_declarations_[]    ended by an all-zero record
#pragma once

namespace velmora::host {

inline constexpr int kPluginInterfaceVersion = 0x010B;
inline constexpr int kDaemonPlugin = 3;
inline constexpr int kDaemonInterfaceVersion = 80026 << 8;
inline constexpr int kLicenceGpl = 1;

// The flag word of a system variable: one type, and any of the properties.
inline constexpr int kVariableInt = 0x0002;
inline constexpr int kVariableString = 0x0005;
inline constexpr int kVariableTypeMask = 0x007F;
inline constexpr int kVariableReadOnly = 0x0200;
inline constexpr int kVariableOptionalArgument = 0x2000;
inline constexpr int kVariableHostAllocated = 0x8000;

/// What every system variable record begins with. The variable is set by the option `--<plugin>_<name>`.
struct SystemVariable {
  int flags;
  const char* name;
  const char* comment;
  void* check = nullptr;
  void* update = nullptr;
};

struct IntVariable {
  SystemVariable header;
  int* value;
  int default_value;
  int minimum;
  int maximum;
  int block_size;
};

/// `*value` is null when an optional argument was left out; otherwise it lives as long as the process.
struct StringVariable {
  SystemVariable header;
  const char** value;
  const char* default_value;
};

struct DaemonDescriptor {
  int interface_version;
};

/// Identifies a loaded plugin to the host.
using PluginHandle = void*;

struct PluginDeclaration {
  int type;
  const void* descriptor;
  const char* name;
  const char* author;
  const char* description;
  int licence;
  /// Runs once, after the system variables were set. Anything but 0 refuses the plugin.
  int (*init)(PluginHandle);
  int (*check_uninstall)(PluginHandle);
  int (*deinit)(PluginHandle);
  unsigned version;
  void* status_variables;
  /// The headers of the variable records, ended by null.
  const SystemVariable* const* system_variables;
  void* reserved;
  unsigned long flags;
};
static_assert(sizeof(PluginDeclaration) == 112);

}  // namespace velmora::host
