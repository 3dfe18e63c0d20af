// The command line of a fuzzer. Seeds are made by code, so that they cannot fall behind the formats.
#pragma once

#include <span>
#include <string>

namespace velmora::fuzz {

/// For LLVMFuzzerInitialize. `--corpus=DIR` adds the seeds to DIR, fuzzes from there, and silences the log; without it
/// the arguments are libFuzzer's own, such as a file to reproduce. Either way the limits of a run get their defaults.
void prepare_arguments(int& argc, char**& argv, std::span<const std::string> seeds);

}  // namespace velmora::fuzz
