/*
 * Opens a sequential scan of one table and offers it to the engine as a SeqScanCursor. The names
 * are checked first, then a single open call is wrapped in a closure that StorageCursor::open may
 * run several times. The adapter that results only forwards column selection and reading to the
 * shared StorageCursor.
 */
#include "seqscan_cursor.h"

#include "base/log.h"
#include "storage_cursor.h"
#include "utils.h"

namespace velmora {
namespace {

constexpr Logger logger{"velmora_sn::seqscan_cursor"};

// In the order of the fields of CursorFunctions. Each StorageCursor keeps a reference to this
// table, so it has to stay static.
constexpr CursorFunctions kFunctions{close_seqscan_cursor, seqscan_cursor_output_col_num,
                                     seqscan_cursor_output_col_names, seqscan_cursor_set_readset,
                                     seqscan_cursor_advance_parallel};

class InnodbSeqscanCursor final : public SeqScanCursor {
 public:
  explicit InnodbSeqscanCursor(std::shared_ptr<StorageCursor> cursor) : cursor_(std::move(cursor)) {}
  ~InnodbSeqscanCursor() override { logger.info("drop seqscan cursor"); }

  Status set_output_cols(const ReadFields& fields) override {
    // The cursor's columns are the table's.
    return cursor_->set_output_cols(fields, [](const std::string&, size_t index) -> Result<uint32_t> { return index; });
  }

  Async<> read_stream(uint64_t parallelism, ScanSink sink) override {
    return cursor_->read_stream(parallelism, std::move(sink));
  }

 private:
  std::shared_ptr<StorageCursor> cursor_;
};

}  // namespace

Async<Result<std::unique_ptr<SeqScanCursor>>> open_innodb_seqscan_cursor(std::shared_ptr<Session> session,
                                                                         std::string schema, std::string table,
                                                                         uint32_t snapshot_donor) {
  logger.info("open seqscan cursor: {}.{}", schema, table);
  // The name is passed on as a C string, which would end early at an embedded NUL and so name
  // another table.
  schema = CO_TRY(to_cstring(schema));
  table = CO_TRY(to_cstring(table));
  // Copies both strings, since a retry may still run on a blocking thread after this coroutine is
  // gone.
  const auto attempt = [=](int timeout_sec, unsigned* error, char* message) {
    return open_seqscan_cursor(schema.c_str(), table.c_str(), snapshot_donor, timeout_sec, error, message);
  };
  StorageCursor::Opened opened = co_await StorageCursor::open(kFunctions, attempt, std::move(session));
  if (opened) co_return std::make_unique<InnodbSeqscanCursor>(*std::move(opened));
  co_return internal_error("failed to open cursor of table {}, errno: {}, message: {}", table,
                           opened.error().error_number, opened.error().message);
}

}  // namespace velmora
