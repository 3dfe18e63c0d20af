/*
 * Runs one query as a prepared statement and hands out its rows one at a time. execute() prepares,
 * binds the values, executes and then points every result column at a Slot; next_row() lets the
 * client library fill the slots, and value() reads them. slots_ and columns_ run in parallel, and
 * the bindings hold raw pointers into the slots, so slots_ must not be resized once bind_result()
 * has run. has_pending_rows_ records whether the connection may still have rows to deliver, which
 * decides how the destructor ends the statement.
 */
#include "plan/remote/statement.h"

#include "base/overloaded.h"

namespace velmora {
namespace {

// The starting size for a column that is read as bytes. Longer values make fetch_long_values()
// grow the buffer.
constexpr size_t kFirstBufferBytes = 256;

MYSQL_BIND bind(enum_field_types type, void* buffer, size_t size = 0) {
  MYSQL_BIND binding{};
  binding.buffer_type = type;
  binding.buffer = buffer;
  binding.buffer_length = size;
  return binding;
}

MYSQL_TIME time_record(const ClientClock& clock) {
  return {.hour = clock.hour, .minute = clock.minute, .second = clock.second, .second_part = clock.microsecond};
}

ClientClock clock_of(const MYSQL_TIME& time) {
  return {time.hour, time.minute, time.second, static_cast<uint32_t>(time.second_part)};
}

}  // namespace

Statement::Statement(Conn& conn) : conn_(conn), handle_(mysql_stmt_init(conn.handle())) {
  if (handle_ == nullptr) throw std::bad_alloc();
}

Statement::~Statement() {
  // This must come before the close, which would otherwise read the remaining rows off the
  // connection to discard them.
  if (has_pending_rows_) conn_.interrupt();
  mysql_stmt_close(handle_);
}

Result<std::unique_ptr<Statement>> Statement::execute(Conn& conn, std::string_view query,
                                                      std::span<const ClientValue> values) {
  // Owned from here on, so a failure in either step below closes the handle on return.
  std::unique_ptr<Statement> statement(new Statement(conn));
  TRY(statement->run(query, values));
  TRY(statement->bind_result());
  return statement;
}

Status Statement::run(std::string_view query, std::span<const ClientValue> values) {
  if (mysql_stmt_prepare(handle_, query.data(), query.size()) != 0) return last_error();
  // The client would read as many bindings as the server says there are placeholders.
  if (const size_t wanted = mysql_stmt_param_count(handle_); wanted != values.size()) {
    return internal_error("the statement takes {} parameters, but {} were given", wanted, values.size());
  }
  // The bindings point into these slots, so both must live until mysql_stmt_execute() has sent the
  // values.
  std::vector<Slot> slots(values.size());
  std::vector<MYSQL_BIND> bindings(values.size());
  std::ranges::transform(values, slots, bindings.begin(), bind_value);
  if (!values.empty() && mysql_stmt_bind_param(handle_, bindings.data()) != 0) return last_error();
  if (mysql_stmt_execute(handle_) != 0) return last_error();
  return {};
}

Status Statement::bind_result() {
  const size_t count = mysql_stmt_field_count(handle_);
  // A statement that yields no columns leaves has_pending_rows_ false, so next_row() reports the
  // end at once.
  if (count == 0) return {};
  has_pending_rows_ = true;
  // Sized before binding, because bind_column() takes the addresses of slot members.
  slots_.resize(count);
  columns_.resize(count);
  std::ranges::transform(std::span(mariadb_stmt_fetch_fields(handle_), count), slots_, columns_.begin(), bind_column);
  if (mysql_stmt_bind_result(handle_, columns_.data()) != 0) return last_error();
  return {};
}

Result<bool> Statement::next_row() {
  if (!has_pending_rows_) return false;
  const int outcome = mysql_stmt_fetch(handle_);
  // A truncated row is still a row: some buffer was too short for its value, which
  // fetch_long_values() mends. After the end or an error the flag is down, so later calls return
  // false and the destructor does not interrupt the connection.
  has_pending_rows_ = outcome == 0 || outcome == MYSQL_DATA_TRUNCATED;
  if (outcome == MYSQL_NO_DATA) return false;
  if (!has_pending_rows_) return last_error();
  TRY(fetch_long_values());
  return true;
}

// Fetches again the byte values of the current row that did not fit. The client stores a value's
// full length in slot.length even when it copied only part of it, so comparing that with the
// buffer size finds them.
Status Statement::fetch_long_values() {
  bool regrown = false;
  for (unsigned column = 0; column < columns_.size(); ++column) {
    Slot& slot = slots_[column];
    MYSQL_BIND& binding = columns_[column];
    if (binding.buffer_type != MYSQL_TYPE_BLOB || slot.is_null != 0 || slot.length <= slot.bytes.size()) continue;
    // At least doubling keeps slowly growing values from causing a refetch on each row: from 256
    // bytes, a value of 300 gives 512 and one of 2000 gives 2000. The resize may move the bytes,
    // so the binding is pointed at them anew.
    slot.bytes.resize(std::max(slot.length, 2 * slot.bytes.size()));
    binding.buffer = slot.bytes.data();
    binding.buffer_length = slot.bytes.size();
    if (mysql_stmt_fetch_column(handle_, &binding, column, 0) != 0) return last_error();
    regrown = true;
  }
  // The client library works from its own copy of the bindings, so without this the next fetch
  // would write to the old, possibly freed buffers.
  if (regrown && mysql_stmt_bind_result(handle_, columns_.data()) != 0) return last_error();
  return {};
}

ClientValue Statement::value(size_t column) const {
  if (column >= slots_.size() || slots_[column].is_null != 0) return {};
  const Slot& slot = slots_[column];
  switch (columns_[column].buffer_type) {
    case MYSQL_TYPE_LONGLONG:
      // The client stores an unsigned value bit for bit, so one of 2^63 or more looks negative
      // here. Smaller unsigned values are returned as int64_t.
      if (columns_[column].is_unsigned != 0 && slot.integer < 0) return static_cast<uint64_t>(slot.integer);
      return slot.integer;
    case MYSQL_TYPE_FLOAT: return slot.single;
    case MYSQL_TYPE_DOUBLE: return slot.real;
    case MYSQL_TYPE_DATETIME:
      return ClientDateTime{slot.time.year, slot.time.month, slot.time.day, clock_of(slot.time)};
    case MYSQL_TYPE_TIME: return ClientTime{slot.time.neg != 0, clock_of(slot.time)};
    // This is a view into the slot, valid only until next_row() is called again.
    default: return std::string_view(slot.bytes).substr(0, slot.length);
  }
}

// Copies the value into the slot and binds the copy, so the binding does not depend on the
// lifetime of the caller's value.
MYSQL_BIND Statement::bind_value(const ClientValue& value, Slot& slot) {
  return std::visit(
      Overloaded{
          [](std::monostate) { return bind(MYSQL_TYPE_NULL, nullptr); },
          [&](std::string_view bytes) {
            return bind(MYSQL_TYPE_STRING, slot.bytes.assign(bytes).data(), bytes.size());
          },
          [&](std::integral auto number) {
            MYSQL_BIND binding = bind(MYSQL_TYPE_LONGLONG, &(slot.integer = static_cast<int64_t>(number)));
            binding.is_unsigned = std::is_unsigned_v<decltype(number)>;
            return binding;
          },
          [&](float number) { return bind(MYSQL_TYPE_FLOAT, &(slot.single = number)); },
          [&](double number) { return bind(MYSQL_TYPE_DOUBLE, &(slot.real = number)); },
          [&](const ClientDateTime& at) {
            slot.time = time_record(at.clock);
            std::tie(slot.time.year, slot.time.month, slot.time.day) = std::tie(at.year, at.month, at.day);
            return bind(MYSQL_TYPE_DATETIME, &slot.time);
          },
          [&](const ClientTime& time) {
            slot.time = time_record(time.clock);
            slot.time.neg = time.negative ? 1 : 0;
            // MYSQL_TIME carries whole days apart from the hour, so 50 hours are sent as day 2,
            // hour 2.
            slot.time.day = time.clock.hour / 24;
            slot.time.hour = time.clock.hour % 24;
            return bind(MYSQL_TYPE_TIME, &slot.time);
          },
      },
      value);
}

// Widens the integer types to 64 bits and reads dates and timestamps as DATETIME, so value() has
// few cases to tell apart. Types not listed are read as bytes.
MYSQL_BIND Statement::bind_column(const MYSQL_FIELD& column, Slot& slot) {
  MYSQL_BIND binding = [&] {
    switch (column.type) {
      case MYSQL_TYPE_TINY:
      case MYSQL_TYPE_SHORT:
      case MYSQL_TYPE_INT24:
      case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG:
      case MYSQL_TYPE_YEAR: return bind(MYSQL_TYPE_LONGLONG, &slot.integer);
      case MYSQL_TYPE_FLOAT: return bind(MYSQL_TYPE_FLOAT, &slot.single);
      case MYSQL_TYPE_DOUBLE: return bind(MYSQL_TYPE_DOUBLE, &slot.real);
      case MYSQL_TYPE_DATE:
      case MYSQL_TYPE_DATETIME:
      case MYSQL_TYPE_TIMESTAMP: return bind(MYSQL_TYPE_DATETIME, &slot.time);
      case MYSQL_TYPE_TIME: return bind(MYSQL_TYPE_TIME, &slot.time);
      default: slot.bytes.resize(kFirstBufferBytes); return bind(MYSQL_TYPE_BLOB, slot.bytes.data(), slot.bytes.size());
    }
  }();
  binding.is_unsigned = (column.flags & UNSIGNED_FLAG) != 0 ? 1 : 0;
  // The client writes the length and the null flag through these pointers on each fetch.
  binding.length = &slot.length;
  binding.is_null = &slot.is_null;
  return binding;
}

std::unexpected<Error> Statement::last_error() const {
  // What goes wrong while rows are arriving is recorded on the connection only.
  if (mysql_stmt_errno(handle_) == 0) return conn_.last_error();
  return client_error(mysql_stmt_errno(handle_), mysql_stmt_sqlstate(handle_), mysql_stmt_error(handle_));
}

}  // namespace velmora
