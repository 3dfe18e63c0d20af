#include "plan/remote/remote_scan.h"

#include <fmt/format.h>

#include "base/log.h"
#include "base/password_mask.h"
#include "column/mutable_column.h"
#include "plan/remote/placeholders.h"
#include "plan/remote/statement.h"
#include "runtime/spawn.h"
#include "task/context.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::scan"};
constexpr size_t kBlockRows = 4096;
/// Long values end a block early, well before its offsets overflow.
constexpr size_t kBlockBytes = 64 << 20;

/// A result column keeps a validity bitmap even without a NULL, which shows in the stream. Freezing drops an all-set
/// one from byte strings, and a BOOL column has one only for a NULL, as every built column.
Column with_result_validity(Column column) {
  const ColumnType type = column.atttype();
  if (column.validity() || type == ColumnType::BOOL || has_native<std::string_view>(type)) return column;
  return column.with_validity(Bitmap::filled(column.len(), true));
}

}  // namespace

/// What the steps on the blocking pool use. A step that a Stop leaves behind owns it, and closes the connection when it
/// is done with it.
struct RemoteScan::Link {
  std::unique_ptr<Conn> conn;
  std::vector<ColumnType> result_type;
  Scope scope;  // holds the parameter values
  std::vector<ClientValue> values;
  std::unique_ptr<Statement> statement;  // borrows `conn`, so it is declared after it and goes first
};

/// Each step runs on the blocking pool, and no thread is held between steps, while the consumer is slow.
class RemoteScan::Execution {
 public:
  Execution(const RemoteScan& node, const PlanExecuteContext& ctx)
      : node_(node), ctx_(ctx), link_(std::make_shared<Link>()) {
    link_->conn = unwrap(Conn::for_url(node.database_url_));
    link_->result_type = node.result_type_;
  }

  Async<Status> stream() {
    CO_TRY(evaluate_params());
    CO_TRY(co_await blocking(
        [link = link_, snapshot = node_.snapshot_, query = with_positional_placeholders(node_.query_)] {
          return start(*link, snapshot, query);
        }));
    while (auto block = CO_TRY(co_await blocking([link = link_] { return read_block(*link); }))) {
      DataBlock rows = CO_TRY(filter_and_project(*std::move(block), node_.quals_, node_.targetlist_, ScalarParams{}));
      // These blocks are not counted by instrumentation, and a consumer that has left is no failure.
      if (!co_await ctx_.output.channel().send(DataItem{0, std::move(rows)})) break;
    }
    co_return {};
  }

  /// Commits and gives the connection back, unless a step was left behind with it.
  Async<> release() {
    if (abandoned_) co_return;
    co_await spawn_blocking([link = std::exchange(link_, nullptr)] {
      link->statement.reset();
      link->conn->release();
    }).join();
  }

 private:
  /// A server that does not answer must not hold up a Stop. Interrupting the connection ends any call on it at once,
  /// but not one that is still connecting: that step is left to finish on its own.
  template <class Step, class R = std::invoke_result_t<Step&>>
  Async<R> blocking(Step step) {
    const JoinHandle<R> running = spawn_blocking(std::move(step));
    bool interrupted = false;
    while (true) {
      if (std::optional<R> result = co_await running.join_for(std::chrono::seconds(1))) {
        CO_TRY(ctx_.session->check_canceled());
        co_return *std::move(result);
      }
      if (interrupted) {
        abandoned_ = true;
        CO_TRY(ctx_.session->check_canceled());
        co_return internal_error("the consumer of the remote rows has gone");
      }
      if (ctx_.session->is_canceled() || ctx_.output.channel().is_closed()) {
        link_->conn->interrupt();
        interrupted = true;
      }
    }
  }

  /// Once per execution, on the worker.
  Status evaluate_params() {
    const ScalarExecState state(SlotDummy{}, scalar_params(ctx_.params));
    for (const Expr& param : node_.query_params_) {
      const std::optional<MatValue> value = TRY(param->eval(state));
      link_->values.push_back(to_mysql_value(as_value(value), link_->scope));
    }
    return {};
  }

  static Status start(Link& link, uint32_t snapshot, const std::string& query) {
    unwrap(link.conn->acquire());
    TRY(link.conn->query_drop("set enable_sliced_cursors = true"));
    TRY(link.conn->query_drop(fmt::format("start transaction read only from session {}", snapshot)));
    link.statement = TRY(Statement::execute(*link.conn, query, link.values));
    return {};
  }

  /// Nothing at the end of the result.
  static Result<std::optional<DataBlock>> read_block(Link& link) {
    std::vector<MutableColumn> builders(link.result_type.begin(), link.result_type.end());
    Scope scope;
    size_t rows = 0;
    for (size_t bytes = 0; rows < kBlockRows && bytes < kBlockBytes && TRY(link.statement->next_row()); ++rows) {
      scope.reset();
      for (size_t column = 0; column < builders.size(); ++column) {
        const ClientValue value = link.statement->value(column);
        if (const auto* text = std::get_if<std::string_view>(&value)) bytes += text->size();
        builders[column].push(from_mysql_value(value, builders[column].atttype(), scope));
      }
    }
    if (rows == 0) return std::nullopt;
    std::vector<Column> columns(builders.size());
    std::ranges::transform(builders, columns.begin(),
                           [](MutableColumn& builder) { return with_result_validity(builder.task_as_column()); });
    return DataBlock::from_columns(std::move(columns));
  }

  const RemoteScan& node_;
  const PlanExecuteContext& ctx_;
  std::shared_ptr<Link> link_;
  bool abandoned_ = false;
};

Async<Status> RemoteScan::execute(PlanExecuteContext& ctx) const {
  logger.debug(R"(execute query: "{}" on "{}")", query_, mask_url_password(database_url_));
  Execution execution(*this, ctx);
  const Outcome<Status> streamed = co_await catch_panic(execution.stream());
  co_await execution.release();
  if (!streamed) std::rethrow_exception(streamed.error());
  co_return *streamed;
}

}  // namespace velmora
