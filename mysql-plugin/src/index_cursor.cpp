/*
 * Opens a storage cursor on an index and serves it as the engine's IndexCursor. Callers choose the
 * output columns, give the bounds and then read in blocks or as a stream. Bounds are merely
 * collected as they arrive; the next read hands them to the storage layer in one call, and further
 * reads continue from there until a bound changes.
 */
#include "index_cursor.h"

#include "base/log.h"
#include "key_bound.h"
#include "storage_cursor.h"
#include "utils.h"

namespace velmora {
namespace {

constexpr Logger logger{"velmora_sn::index_cursor"};

constexpr CursorFunctions kFunctions{close_index_cursor, cursor_output_col_num, cursor_output_col_names,
                                     cursor_set_readset, cursor_advance_parallel};

class InnodbIndexCursor final : public IndexCursor {
 public:
  explicit InnodbIndexCursor(std::shared_ptr<StorageCursor> cursor) : cursor_(std::move(cursor)) {}
  ~InnodbIndexCursor() override { logger.info("drop index cursor"); }

  size_t idx_user_col_num() const override { return cursor_idx_user_col_num(cursor_->handle()); }

  std::vector<std::string> idx_col_namess() const override {
    return cursor_->names(cursor_idx_col_num, cursor_idx_col_names);
  }

  void reset_position() override {
    start_keys_.clear();
    end_keys_.clear();
    range_set_ = false;
  }

  // Successive calls extend the key by further columns, and the last call's inclusive holds for
  // the whole bound. A new range therefore needs reset_position first.
  void move_to(KeyValues start, bool inclusive) override {
    start_keys_.append(start, inclusive);
    range_set_ = false;
  }

  void set_end_quals(KeyValues end, bool inclusive) override {
    end_keys_.append(end, inclusive);
    range_set_ = false;
  }

  Status set_output_cols(const ReadFields& fields) override {
    return cursor_->set_output_cols(fields, [&](const std::string& name, size_t) -> Result<uint32_t> {
      const uint32_t number = cursor_col_fieldnr(cursor_->handle(), name.c_str());
      // The storage layer counts fields from 1 and uses 0 for an unknown name, so field 3 becomes
      // position 2.
      if (number == 0) return internal_error("cannot get the fieldnr of column \"{}\"", name);
      return number - 1;
    });
  }

  // Fewer rows than max_rows means that the range has ended. On an error the builders may already
  // hold rows from earlier batches of the same call.
  Result<size_t> read_block(std::span<MutableColumn> builders, size_t max_rows) override {
    const std::vector<OutputColumn>& out_cols = cursor_->out_cols();
    check(builders.size() >= out_cols.size(), "every output column needs a builder");
    set_scan_range();
    size_t n_read = 0;
    while (n_read < max_rows && !is_exhausted_) {
      // If kMaxBatchRows were 1000, a request for 2500 rows over a range of 1200 would ask for
      // 1000 and get them, then ask for 1000 again, get 200 and stop.
      const size_t wanted = std::min(max_rows - n_read, kMaxBatchRows);
      const uintptr_t batch = cursor_advance_batch(cursor_->handle(), wanted);
      // A batch of 0 is a failure, unlike a batch that holds no rows.
      if (batch == 0) return internal_error("got error while scan index :{}", cursor_last_error(cursor_->handle()));
      const size_t n_rows = pread_n_tuples(batch);
      // When the range ends exactly with a full batch, this is noticed one call later, by a batch
      // without rows.
      is_exhausted_ = n_rows < wanted;
      if (n_rows == 0) break;
      for (size_t i = 0; i < out_cols.size(); ++i) fill_column(builders[i], batch, out_cols[i].position);
      n_read += n_rows;
    }
    return n_read;
  }

  Async<> read_stream(uint64_t parallelism, ScanSink sink) override {
    set_scan_range();
    return cursor_->read_stream(parallelism, std::move(sink));
  }

 private:
  /// Positions the storage cursor if the bounds have changed.
  void set_scan_range() {
    // Positioning again on each block would start the scan over. Clearing is_exhausted_ below is
    // what lets a cursor be read again after its range changes.
    if (range_set_) return;
    cursor_set_read_range(cursor_->handle(), start_keys_.record(), end_keys_.record(), start_keys_.is_closed(),
                          end_keys_.is_closed(), false);
    range_set_ = true;
    is_exhausted_ = false;
  }

  std::shared_ptr<StorageCursor> cursor_;
  KeyBound start_keys_;
  KeyBound end_keys_;
  bool range_set_ = false;
  bool is_exhausted_ = false;
};

}  // namespace

Async<Result<std::unique_ptr<IndexCursor>>> open_innodb_index_cursor(std::shared_ptr<Session> session,
                                                                     std::string schema, std::string table,
                                                                     std::string index, bool index_only,
                                                                     uint32_t snapshot_donor) {
  logger.info("open index cursor: {}.{} {}", schema, table, index);
  // The names travel as C pointers, so they are converted first, and one that cannot be converted
  // ends the open here.
  for (std::string* name : {&schema, &table, &index}) *name = CO_TRY(to_cstring(*name));
  // Captures copies of the names, so the pointers it passes do not depend on this coroutine's own
  // strings.
  const auto attempt = [=](int timeout_sec, unsigned* error, char* message) {
    return open_index_cursor(schema.c_str(), table.c_str(), index.c_str(), index_only, snapshot_donor, timeout_sec,
                             error, message);
  };
  StorageCursor::Opened opened = co_await StorageCursor::open(kFunctions, attempt, std::move(session));
  if (opened) co_return std::make_unique<InnodbIndexCursor>(*std::move(opened));
  co_return internal_error("failed to open cursor of index {}.{}, errno: {}, message:{}", table, index,
                           opened.error().error_number, opened.error().message);
}

}  // namespace velmora
