/*
 * Turns each kind of broken invariant into a PanicException that carries the caller's source
 * location.
 */
#include "base/panic.h"

#include "base/panic_location.h"

namespace velmora {

void detail::throw_panic(std::source_location where, fmt::string_view format, fmt::format_args args) {
  throw PanicException(fmt::vformat(format, args), where);
}

void panic_unreachable(std::source_location where) {
  throw PanicException("internal error: entered unreachable code", where);
}

// The text gives the size first, unlike the parameters: index 5 with size 3 reads "the len is 3
// but the index is 5".
void panic_out_of_bounds(size_t index, size_t size, std::source_location where) {
  throw PanicException(fmt::format("index out of bounds: the len is {} but the index is {}", size, index), where);
}

void panic_with_error(const Error& error, std::source_location where) {
  throw PanicException(error.to_string(), where);
}

}  // namespace velmora
