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

}  // namespace

/// Each step runs on the blocking pool, and no thread is held between steps, while the consumer is slow.
class RemoteScan::Execution {
 public:
  Execution(const RemoteScan& node, const PlanExecuteContext& ctx)
      : node_(node), ctx_(ctx), conn_(unwrap(Conn::for_url(node.database_url_))) {}

  Async<Status> stream() {
    CO_TRY(co_await blocking([this] { return start(); }));
    while (auto block = CO_TRY(co_await blocking([this] { return read_block(); }))) {
      DataBlock rows = CO_TRY(filter_and_project(*std::move(block), node_.quals_, node_.targetlist_, ScalarParams{}));
      // These blocks are not counted by instrumentation, and a consumer that has left is no failure.
      if (!co_await ctx_.output.channel().send(DataItem{0, std::move(rows)})) break;
    }
    co_return {};
  }

  Async<Status> release() {
    return blocking([this] {
      statement_.reset();
      conn_->release();
      return Status{};
    });
  }

 private:
  /// A server that does not answer must not hold up a Stop, or the shutdown of the host.
  template <class Step, class R = std::invoke_result_t<Step>>
  Async<R> blocking(Step step) {
    const JoinHandle<R> running = spawn_blocking(std::move(step));
    while (true) {
      if (std::optional<R> result = co_await running.join_for(std::chrono::seconds(1))) {
        CO_TRY(ctx_.session->check_canceled());
        co_return *std::move(result);
      }
      if (ctx_.session->is_canceled() || ctx_.output.channel().is_closed()) conn_->interrupt();
    }
  }

  Status start() {
    unwrap(conn_->acquire());
    TRY(conn_->query_drop("set enable_sliced_cursors = true"));
    TRY(conn_->query_drop(fmt::format("start transaction read only from session {}", node_.snapshot_)));

    const ScalarExecState state(SlotDummy{}, scalar_params(ctx_.params));
    std::vector<ClientValue> values;
    for (const Expr& param : node_.query_params_) {
      const std::optional<MatValue> value = TRY(param->eval(state));
      values.push_back(to_mysql_value(as_value(value), state.scope()));
    }
    statement_ = TRY(Statement::execute(*conn_, with_positional_placeholders(node_.query_), values));
    return {};
  }

  /// Nothing at the end of the result.
  Result<std::optional<DataBlock>> read_block() {
    std::vector<MutableColumn> builders(node_.result_type_.begin(), node_.result_type_.end());
    Scope scope;
    size_t rows = 0;
    for (size_t bytes = 0; rows < kBlockRows && bytes < kBlockBytes && TRY(statement_->next_row()); ++rows) {
      scope.reset();
      for (size_t column = 0; column < builders.size(); ++column) {
        const ClientValue value = statement_->value(column);
        if (const auto* text = std::get_if<std::string_view>(&value)) bytes += text->size();
        builders[column].push(from_mysql_value(value, builders[column].atttype(), scope));
      }
    }
    if (rows == 0) return std::nullopt;
    std::vector<Column> columns(builders.size());
    std::ranges::transform(builders, columns.begin(), &MutableColumn::task_as_column);
    return DataBlock::from_columns(std::move(columns));
  }

  const RemoteScan& node_;
  const PlanExecuteContext& ctx_;
  std::unique_ptr<Conn> conn_;
  std::unique_ptr<Statement> statement_;
};

Async<Status> RemoteScan::execute(PlanExecuteContext& ctx) const {
  logger.debug(R"(execute query: "{}" on "{}")", query_, mask_url_password(database_url_));
  Execution execution(*this, ctx);
  const Outcome<Status> streamed = co_await catch_panic(execution.stream());
  std::ignore = co_await execution.release();
  if (!streamed) std::rethrow_exception(streamed.error());
  co_return *streamed;
}

}  // namespace velmora
