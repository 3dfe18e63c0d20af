// The flat interface in a form that tests can read: cursors that close themselves, keys as text, rows as strings.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <numeric>

#include "cshim/common.h"
#include "cshim/cursor.h"
#include "support/local_host.h"

namespace velmora::test {

using host::Connection;
using Rows = std::vector<std::string>;
using Key = Connection::Texts;

// host_ is built before init_common runs and destroyed after deinit_common, so the host is there
// for both calls.
class StorageTest : public testing::Test {
 protected:
  StorageTest() { init_common(); }
  ~StorageTest() override { deinit_common(); }

  LocalHost host_;
};

// Sorts as text, which puts "10" before "9", so the expected rows must pass through it too.
inline Rows sorted(Rows rows) {
  std::ranges::sort(rows);
  return rows;
}

/// An empty key leaves its side open.
struct KeyRange {
  Key begin, end;
  bool closed_begin = true, closed_end = true, reverse = false;
};

// Owns the handle and closes it in the destructor; copying is deleted because two owners would
// close it twice.
class Cursor {
 public:
  struct Options {
    bool index_only = false;
    uint32_t donor = 0;
    /// The columns that make up a row's text, joined by '|'.
    std::vector<uint32_t> columns = {0};
  };

  Cursor(const char* table, const char* index, Options options) : columns_(std::move(options.columns)) {
    handle = open_index_cursor("db", table, index, options.index_only, options.donor, 0, &error, message);
    // Opening leaves the cursor's own session current on this thread. Tests use it to set the
    // isolation level or to kill the read.
    session = host::current_thd();
    if (handle) cursor_set_readset(handle, columns_.size(), columns_.data());
  }
  // A default argument of {} in the constructor above would need the member initializers of
  // Options before the enclosing class is complete, which GCC and Clang reject.
  Cursor(const char* table, const char* index) : Cursor(table, index, {}) {}
  Cursor(const Cursor&) = delete;
  ~Cursor() {
    if (handle) close_index_cursor(handle);
  }

  Cursor& range(const KeyRange& range = {}) {
    // The images live only until this call returns. An empty key becomes a null pointer, which
    // leaves its side open.
    const Image begin(range.begin), end(range.end);
    cursor_set_read_range(handle, begin.get(), end.get(), range.closed_begin, range.closed_end, range.reverse);
    return *this;
  }

  /// The next rows, one at a time.
  Rows walk(size_t limit = SIZE_MAX) const {
    Rows rows;
    // The limit is tested first, so no extra row is fetched and lost, and the last row stays
    // current for direct reads of its fields.
    while (rows.size() < limit && !cursor_advance(handle)) {
      rows.push_back(row_text([&](auto column, auto... out) { return cursor_read_field_str(handle, column, out...); }));
    }
    return rows;
  }

  Rows walk_in_batches(size_t size, size_t limit = SIZE_MAX) const {
    Rows rows;
    while (rows.size() < limit &&
           append_batch(cursor_advance_batch(handle, std::min(size, limit - rows.size())), rows) > 0) {
      continue;
    }
    return rows;
  }

  /// The whole range, or nothing if the read fails. `after_batch` may stop it by giving true.
  std::optional<Rows> parallel(size_t n_threads,
                               std::function<bool(size_t thread, size_t rows)> after_batch = {}) const {
    Rows rows;
    std::mutex mutex;
    std::function<bool(uintptr_t, size_t)> load = [&](uintptr_t batch, size_t thread) {
      // Reader threads may run this at the same time, so the mutex guards rows. It is released
      // before after_batch, which may block without holding up the other threads.
      std::unique_lock lock(mutex);
      const size_t n_rows = append_batch(batch, rows);
      lock.unlock();
      return after_batch && after_batch(thread, n_rows);
    };
    const auto callback = [](uintptr_t batch, size_t thread, void* argument) {
      return (*static_cast<decltype(load)*>(argument))(batch, thread);
    };
    return cursor_advance_parallel(handle, n_threads, callback, &load) ? std::optional(rows) : std::nullopt;
  }

  uintptr_t handle;
  host::THD* session;
  unsigned error = 0;
  char message[kCursorMessageSize] = "untouched";

 private:
  // The record points into these vectors and into the strings of the key, so the key must outlive
  // the image, and a copy would still point into the original.
  struct Image {
    explicit Image(const Key& key) : kinds(key.size(), kArgBytes) {
      for (const auto& part : key) {
        // NULL has length -1 and no value, which keeps it apart from an empty string of length 0.
        lengths.push_back(part ? static_cast<int32_t>(part->size()) : -1);
        values.push_back(part ? part->data() : nullptr);
      }
      // The addresses are taken after the loop because growing the vectors may move their
      // contents.
      record = {static_cast<uint32_t>(key.size()), lengths.data(), values.data(), kinds.data()};
    }
    const field_arg* get() const { return kinds.empty() ? nullptr : &record; }

    std::vector<uint8_t> kinds;
    std::vector<int32_t> lengths;
    std::vector<const void*> values;
    field_arg record;
  };

  template <class Read>
  std::string row_text(Read read) const {
    std::string text;
    for (const uint32_t column : columns_) {
      const char* bytes = nullptr;
      size_t size = 0;
      // The first column is recognised by its number, so that number must not occur twice in
      // columns_.
      if (column != columns_.front()) text += '|';
      text += read(column, &bytes, &size) ? "NULL" : std::string(bytes, size);
    }
    return text;
  }

  size_t append_batch(uintptr_t batch, Rows& rows) const {
    for (unsigned nr = 0; nr < pread_n_tuples(batch); ++nr) {
      rows.push_back(row_text([&](auto column, auto... out) { return pread_field_str(batch, column, nr, out...); }));
    }
    return pread_n_tuples(batch);
  }

  std::vector<uint32_t> columns_;
};

/// One line per number from 0 to `count` - 1.
inline std::string lines(
    int count, const std::function<std::string(int)>& line = [](int i) { return std::to_string(i); }) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line(i) + "\n";
  return text;
}

}  // namespace velmora::test
