/*
 * Pins the byte form of task results and the JSON inside error frames. frame_of and read_frame
 * turn an item into bytes and back, so a test can compare frames instead of items. Malformed input
 * has to end in an error or, for some frames, in a panic.
 */
#include "task/task_output.h"

#include "base/backtrace.h"
#include "column/byte_stream.h"
#include "support/matchers.h"
#include "task/error_json.h"

namespace velmora::test {
namespace {

using namespace std::string_literals;

std::string frame_of(const TaskOutput& item) {
  std::string frame;
  unwrap(item.generic_write(frame));
  return frame;
}

Result<TaskOutput> read_frame(const std::string& frame) {
  SliceSource source(frame);
  return TaskOutput::generic_read(source);
}

TEST(TaskOutput, FramesHaveTheirExactBytesAndReadBack) {
  // The data item's number 5 is stored lowest byte first, the text lengths highest byte first:
  // 0x11 is the 17 bytes of the TaskCancel JSON. The s suffix keeps the zero bytes, at which a
  // plain literal would end.
  const std::pair<TaskOutput, std::string> cases[] = {
      {DataItem{5, {}}, "\0\5\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s},
      {Error::task_cancel(), "\1\0\0\0\0\0\0\0\x11{\"TaskCancel\":{}}"s},
      {Error::panic("x"), "\1\0\0\0\0\0\0\0\x19{\"Panic\":{\"message\":\"x\"}}"s},
      {TextItem{"abc"}, "\2\0\0\0\0\0\0\0\3abc"s},
  };
  for (const auto& [item, frame] : cases) {
    EXPECT_EQ(frame_of(item), frame);
    EXPECT_EQ(frame_of(unwrap(read_frame(frame))), frame);
    // A tag byte and an eight-byte number open each of these frames, so a cut after 0 to 8 bytes
    // breaks the header.
    for (size_t cut = 0; cut < 9; ++cut) EXPECT_THAT(read_frame(frame.substr(0, cut)), FailsWith("failed to fill"));
  }
}

TEST(TaskOutput, CorruptFramesAreRefused) {
  // The length reads as 2 to the power 63 with three bytes behind it.
  EXPECT_THAT(read_frame("\1\x80\0\0\0\0\0\0\0abc"s), FailsWith("failed to fill whole buffer"));
  EXPECT_THAT(read_frame("\1\0\0\0\0\0\0\0\0"s), FailsWith("EOF while parsing"));
  EXPECT_THAT(read_frame("\2\0\0\0\0\0\0\0\1\xFF"s), FailsWith("from index 0"));
  EXPECT_THAT([] { return read_frame("\3"); }, PanicsWith("internal error: entered unreachable code"));
  EXPECT_THAT([] { return read_frame(std::string(12, '\0')); }, PanicsWith("has no block"));
}

TEST(ErrorJson, APeersBacktraceIsPassedOnUnchanged) {
  // A symbol's name is a list of bytes, so 255, which is not UTF-8, survives the round trip. A
  // filename is a JSON string, so the same byte there makes writing fail below.
  const std::string text =
      R"({"InternalErr":{"detail":"d","backtrace":{"frames":[{"ip":1,"symbol_address":2,"module_base_address":3,)"
      R"("symbols":[{"name":[102,255],"addr":null,"filename":"f.cpp","lineno":4,"colno":null}]},)"
      R"({"ip":5,"symbol_address":6,"module_base_address":null,"symbols":null}]}}})";
  EXPECT_EQ(unwrap(error_to_json(unwrap(error_from_json(text)))), text);

  EXPECT_THAT(error_from_json(R"("TaskCancel")"), FailsWith("expected struct variant Error::TaskCancel"));
  EXPECT_THAT(error_from_json(R"({"Oops":{}})"), FailsWith("`TaskTimeoutErr`, `Panic`, `InternalErr`, `TaskCancel`"));
  const BacktraceFrame frame{.symbols = std::vector{BacktraceSymbol{.filename = "\xFF"}}};
  EXPECT_THAT(error_to_json(Error::internal("d", BacktraceWrapper({frame}))), FailsWith("invalid UTF-8 characters"));
}

}  // namespace
}  // namespace velmora::test
