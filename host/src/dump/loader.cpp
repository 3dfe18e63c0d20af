/*
 * Loads every table of a dump directory, taking the definition from its .sql file and the rows
 * from its .txt file. build_clustered has threads parse pieces of the text into records, from
 * which an IndexBuilder makes the clustered index. The sorted records it returns then feed
 * build_secondary for each remaining index. A DumpError carries a byte offset up to read_file,
 * which turns it into a line number.
 */
#include "dump/loader.h"

#include <fmt/core.h>
#include <malloc.h>

#include <chrono>
#include <set>

#include "dump/dump_error.h"
#include "dump/index_builder.h"
#include "dump/parallel_for.h"
#include "dump/row_reader.h"
#include "dump/table_parser.h"
#include "host/server.h"
#include "host/transaction.h"
#include "record_builder.h"

namespace velmora::host {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBytesPerRun = 4 << 20;
constexpr size_t kRowsPerRun = 1 << 16;

/// Runs a step that concerns one row, and blames that row for its failure.
template <class Step>
void at_row(size_t offset, Step step) {
  try {
    step();
  } catch (const std::runtime_error& error) {
    throw DumpError(offset, error.what());
  }
}

std::vector<LoadedRecord> build_clustered(dict_table_t& table, std::string_view rows, const MappedMemory* file) {
  const std::vector<std::string_view> pieces = split_at_rows(rows, kBytesPerRun);
  IndexBuilder index(table.clustered_index(), pieces.size());
  parallel_for(pieces.size(), [&](size_t run) {
    Row row(table.user_columns());
    RecordBuilder builder(table);
    builder.set(dict_table_t::kTrxId, kLoadTrxId);
    for (RowReader reader(pieces[run]); !reader.at_end();) {
      // The pieces are views into rows, so this is an offset into the whole file and not just the
      // piece.
      const size_t offset = reader.position() - rows.data();
      at_row(offset, [&] {
        reader.read(row);
        builder.set(row);
        // Offsets are unique and in the file's order, and unlike line numbers known to every thread.
        builder.set(dict_table_t::kRowId, offset);
        index.add(run, builder.build(table.clustered_index().leaf), offset);
      });
    }
    // The records are copies by now. The text must stay readable all the same, since read_file
    // counts its lines after a failure.
    if (file) file->evict(pieces[run]);
  });
  // Larger than the offset of any loaded row, so new row ids cannot collide with loaded ones.
  table.next_row_id = rows.size();
  return index.finish();
}

void build_secondary(dict_index_t& secondary, std::span<const LoadedRecord> rows) {
  // Rounded up: 65537 rows make two runs, the second with one row. No rows make no runs, and
  // finish still creates an empty root page.
  const size_t n_runs = (rows.size() + kRowsPerRun - 1) / kRowsPerRun;
  IndexBuilder index(secondary, n_runs);
  parallel_for(n_runs, [&](size_t run) {
    RecordBuilder builder(*secondary.table);
    const size_t first = run * kRowsPerRun;
    for (const LoadedRecord& row : rows.subspan(first, std::min(kRowsPerRun, rows.size() - first))) {
      builder.set(secondary.table->clustered_index().leaf, row.rec);
      at_row(row.row_offset, [&] { index.add(run, builder.build(secondary.leaf), row.row_offset); });
    }
  });
  index.finish();
}

/// Gives `read` the mapped file, and turns its `DumpError` into a message with the file's name and a line number.
template <class Read>
auto read_file(const fs::path& path, Read read) {
  // The mapping ends with this function, so what read returns must not point into it.
  const MappedMemory file(path);
  try {
    return read(file);
  } catch (const DumpError& error) {
    const auto line = 1 + std::ranges::count(file.text().substr(0, error.offset), '\n');
    throw std::runtime_error(fmt::format("{}:{}: {}", path.string(), line, error.what()));
  }
}

/// `stem` is the path of the table's two files without their extensions.
void load_table(const fs::path& stem) {
  const auto start = std::chrono::steady_clock::now();
  const std::string schema = stem.parent_path().filename(), name = stem.filename();
  const std::string full_name = normalize_table_name(schema, name);

  // The extension is appended because replace_extension would turn the stem of a table named a.b
  // into a.sql.
  const TableDefinition definition =
      read_file(stem.string() + ".sql", [](const MappedMemory& file) { return parse_table_definition(file.text()); });
  auto table = make_table(lower_case_table_names ? to_lower_case(full_name) : full_name, definition, Page::kCapacity);
  const size_t n_rows = read_file(stem.string() + ".txt",
                                  [&](const MappedMemory& file) { return load_rows(*table, file.text(), &file); });
  // Published only once all its indexes are filled, so no other thread can open a half-loaded
  // table. Names that differ only in case collide here if they were lowered above.
  add_table(std::move(table));

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  fmt::print(stderr, "velmora_host: loaded {}.{}: {} rows in {:.2f} seconds\n", schema, name, n_rows, elapsed.count());
}

}  // namespace

size_t load_rows(dict_table_t& table, std::string_view rows, const MappedMemory* file) {
  const std::vector<LoadedRecord> records = build_clustered(table, rows, file);
  // Secondary indexes come last because they read the rows out of the clustered index's pages,
  // where the records now point.
  for (const auto& index : std::span(table.indexes).subspan(1)) build_secondary(*index, records);
  return records.size();
}

void load_tables(const fs::path& directory) {
  if (!fs::is_directory(directory)) throw std::runtime_error(directory.string() + ": not a directory");
  std::set<fs::path> stems;
  for (const auto& schema : fs::directory_iterator(directory)) {
    if (!schema.is_directory()) continue;
    for (fs::path file : fs::directory_iterator(schema)) {
      // Either file puts the stem into the set once, so a table lacking one of the two is still
      // attempted rather than passed over. The set also makes the loading order independent of the
      // directory's.
      if (file.extension() == ".sql" || file.extension() == ".txt") stems.insert(file.replace_extension());
    }
  }
  for (const fs::path& stem : stems) load_table(stem);
  malloc_trim(0);  // the loading threads' arenas would keep what they freed
}

}  // namespace velmora::host
