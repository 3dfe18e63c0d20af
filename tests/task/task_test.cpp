/*
 * Runs tasks through their life: start, failure, cancellation, stop, expiry and the loop that
 * looks for expired ones. The Task tests drive a single plan through PreparedTask, while the
 * Sessions tests go to the engine and the session manager directly. Those two are singletons
 * shared by the whole process, so a task left running by one test can show up in the counts of
 * another. Two small plan nodes stand in for nodes that stop badly or slowly.
 */
#include "foreign_executor/heartbeats.h"
#include "plan/catalog.h"
#include "support/matchers.h"
#include "support/plans.h"
#include "task/context.h"
#include "task/engine_rt.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

/// A node whose stop panics, above a child whose stop must still be reached.
class Stubborn final : public json::WithFields<Stubborn, PlanNode> {
 public:
  // The name by which a plan's JSON asks for this node, once the class has been added to the
  // registry.
  static constexpr std::string_view type_name = "Stubborn";
  static constexpr auto fields() { return std::tuple{}; }

  Async<Status> execute(PlanExecuteContext&) const override { co_return {}; }
  // There is no co_await or co_return here, so this is a plain function and the panic leaves the
  // call itself, before there is an Async to wait for.
  Async<Status> stop(const PlanConfig&, Session&, ReusableStateSlot&) const override { panic("will not stop"); }
};

/// A node whose stop takes longer than a pass of the heartbeat check loop.
class SlowToStop final : public json::WithFields<SlowToStop, PlanNode> {
 public:
  static constexpr std::string_view type_name = "SlowToStop";
  static constexpr auto fields() { return std::tuple{}; }

  Async<Status> execute(PlanExecuteContext&) const override { co_return {}; }
  Async<Status> stop(const PlanConfig&, Session&, ReusableStateSlot&) const override {
    co_await sleep_for(1500ms);
    co_return {};
  }
};

PlanConfig instrumented() {
  PlanConfig settings = config();
  settings.instrument = true;
  return settings;
}

TEST(Task, AFailedExecutionLeavesTheTaskReadyForTheNext) {
  std::string plan = task(R"({"type":"Series","from":0,"to":1})", {}, {}, 7);
  // The text replaced is 13 characters long. Were it missing from the plan, find would return npos
  // and replace would throw, so the test cannot go on with an unchanged plan.
  plan.replace(plan.find(R"("paramset":[])"), 13, R"("paramset":[1,1])");
  const PreparedTask prepared(plan);
  // The plan now declares two parameters and one value is given, so the parameter at index 1 is
  // missing. The same prepared task must then run with two values.
  EXPECT_THAT(prepared.execute(R"({"exec_params":[null],"extern_params":[]})"),
              FailsWith(R"(Task "test@7" start command miss paramter(1))"));
  EXPECT_THAT(prepared.execute(R"({"exec_params":[null,null],"extern_params":[]})"), IsOk());

  const PreparedTask childless(task(R"({"type":"Projection"})"));
  // Starting works and the failure arrives as a text item. The second round shows that the first
  // failure left nothing behind that blocks another start.
  for (int round = 0; round < 2; ++round) {
    const auto item = childless.start().blocking_recv();
    EXPECT_THAT(std::get<TextItem>(item.value()).text, testing::HasSubstr("index out of bounds"));
  }
}

TEST(Task, SuccessInACancelledSessionIsReportedAsCancelled) {
  const PreparedTask prepared(series(0, 10));
  // The series would run to its end without trouble, so the error can come from the cancelled
  // session alone.
  prepared.session().cancel();
  EXPECT_THAT(prepared.execute(), FailsWith("Task cancel"));
}

TEST(Task, InstrumentationAddsUpOverExecutionsAndReachesTheSessionAtStop) {
  PreparedTask prepared(task(R"({"type":"Projection"})", {series(0, 5000)}, {}, 1), instrumented());
  for (int round = 0; round < 2; ++round) ASSERT_THAT(prepared.execute(), IsOk());
  ASSERT_THAT(prepared.stop(), IsOk());

  const auto records = unwrap(json::from_string<InstrumentationMap>(json::to_string(prepared.session().instruments())));
  ASSERT_EQ(records.size(), 2);
  // Each run passes 5000 rows through the projection, so two runs add up to 10000 rows and 2
  // loops.
  EXPECT_EQ(records.at(1).ntuples, 10000);
  EXPECT_EQ(records.at(1).nloops, 2);
  // Either part may be zero by itself, so their sum is tested.
  EXPECT_GT(records.at(1).first_tuple.secs + records.at(1).first_tuple.nanos, 0);

  // Nanoseconds beyond a second are carried: 1 s and 1.6 s make 2.6 s, and 0.7 s more gives 3 s
  // and 300000000 ns. In the last case the seconds are already the largest 64-bit value, so the
  // carry overflows.
  Duration sum = unwrap(json::from_string<Duration>(R"({"secs":1,"nanos":1600000000})"));
  EXPECT_EQ(json::to_string(sum += {0, 700'000'000}), R"({"secs":3,"nanos":300000000})");
  EXPECT_THAT(json::from_string<Duration>("[18446744073709551615,1000000000]"), FailsWith("overflow deserializing"));
}

TEST(Task, APanicWhileStoppingIsReportedAndTheChildrenStillStop) {
  // This has to come before the task is prepared, because its plan names the node type.
  PlanNode::registry().add<Stubborn>();
  PreparedTask prepared(task(R"({"type":"Stubborn"})", {series(0, 1)}), instrumented());
  EXPECT_THAT(prepared.stop(), FailsWith("will not stop"));
  // Records reach the session at stop, so two of them show that the child was stopped in spite of
  // the panic above it.
  EXPECT_EQ(prepared.session().instruments().size(), 2);
}

TEST(Sessions, OnlyTasksWithoutAHeartbeatExpireAndTheyCancelTheirSession) {
  register_plan_nodes();
  SessionManger& sessions = SessionManger::get_instance();
  EngineRT& engine = EngineRT::get_instance();
  // Spawning a task does not by itself tie it to heartbeats here; add_task records which session
  // the id belongs to.
  const auto prepare = [&](const std::shared_ptr<Session>& session) {
    auto plan = unwrap(json::from_string<std::shared_ptr<const Task>>(series(0, 1)));
    const uint64_t id = engine.spawn_task(plan, std::make_shared<PlanConfig>(config()), session);
    sessions.add_task(session, id);
    return id;
  };
  const auto forgotten = sessions.get_session("forgotten");
  const auto tended = sessions.get_session("tended");
  const uint64_t forgotten_id = prepare(forgotten);
  const uint64_t tended_id = prepare(tended);

  // Both tasks are now older than the one-second limit used below. The heartbeat then renews one
  // of them, and the unknown id 999 must do no harm.
  std::this_thread::sleep_for(1100ms);
  sessions.handle_heatbeats(std::array{tended_id, uint64_t{999}});
  // The endings run on their own, so they are joined before the effects are checked.
  for (const auto& ending : end_expired_tasks(1s)) ending.blocking_join();
  EXPECT_THAT(engine.lookup_task(forgotten_id), FailsWith("invalid task id: "));
  EXPECT_TRUE(forgotten->is_canceled());
  // Asking for the name again yields a session that is not cancelled, so an expired client can
  // come back. The tended name still leads to the same object.
  EXPECT_FALSE(sessions.get_session("forgotten")->is_canceled());
  EXPECT_EQ(sessions.get_session("tended"), tended);
  EXPECT_FALSE(tended->is_canceled());

  tended->add_remote_task("peer", 3);
  EXPECT_THAT([&] { tended->add_remote_task("peer", 3); }, PanicsWith("Got duplicate taskid"));
  // The map is compared as a whole, so no other session may hold remote tasks at this point. Once
  // its last id is removed, the peer must vanish too and not stay with an empty set.
  EXPECT_EQ(sessions.create_heartbeats(), (RemoteTasks{{"peer", {3}}}));
  tended->remove_remote_task("peer", 3);
  EXPECT_TRUE(sessions.create_heartbeats().empty());
  // Left running, this task would expire later and be counted among the endings of another test.
  EXPECT_THAT(spawn_and_wait(engine.async_task_end(tended_id)), IsOk());
}

TEST(Sessions, AnExpiredTaskIsEndedOnceHoweverLongItsStopTakes) {
  register_plan_nodes();
  PlanNode::registry().add<SlowToStop>();
  SessionManger& sessions = SessionManger::get_instance();
  EngineRT& engine = EngineRT::get_instance();
  const auto session = sessions.get_session("slow to stop");
  auto plan = unwrap(json::from_string<std::shared_ptr<const Task>>(task(R"({"type":"SlowToStop"})")));
  const uint64_t id = engine.spawn_task(plan, std::make_shared<PlanConfig>(config()), session);
  sessions.add_task(session, id);

  std::this_thread::sleep_for(1100ms);
  // The first call claims the task and starts its stop, which takes 1.5 s. The second call comes
  // while that stop is still running and must find nothing, or the task would be ended twice.
  const auto endings = end_expired_tasks(1s);
  EXPECT_EQ(endings.size(), 1);
  EXPECT_TRUE(end_expired_tasks(1s).empty());
  for (const auto& ending : endings) ending.blocking_join();
  EXPECT_THAT(engine.lookup_task(id), FailsWith("invalid task id: "));
  EXPECT_FALSE(sessions.active_sessions().contains(session));
}

TEST(Heartbeats, TheCheckLoopRunsAgainAfterAShutdown) {
  shutdown_heatbeats_loop();
  // The closure is a temporary that is gone after this statement while its coroutine runs on, so
  // it must not capture anything. Returning true lets join_for tell a finished loop from a
  // timeout, which is nullopt.
  const auto loop = spawn([]() -> Async<bool> {
    co_await heartbeats_check_loop();
    co_return true;
  }());
  EXPECT_EQ(spawn_and_wait(loop.join_for(1500ms)), std::nullopt);
  shutdown_heatbeats_loop();
  EXPECT_EQ(spawn_and_wait(loop.join_for(5s)), true);
}

}  // namespace
}  // namespace velmora::test
