/*
 * Checks error texts, panic reports, UTF-8 validation, password masking and the scope allocator
 * against exact expected results. The UTF-8 and masking tests run through tables of inputs and
 * outcomes, while the panic test uses report_of to turn whatever a body throws into report text.
 * The allocator test fills memory with recognisable values and reads it back after all allocations
 * are made.
 */
#include <cstring>

#include "base/password_mask.h"
#include "base/scope.h"
#include "base/utf8.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The closing text matches none of the expected reports, so a body that fails to throw fails its
// test.
template <class Body>
std::string report_of(Body body) {
  try {
    body();
  } catch (...) {
    return decorate_error(std::current_exception());
  }
  return "nothing was thrown";
}

TEST(Error, DisplayForms) {
  EXPECT_EQ(Error::task_timeout().to_string(), "Task timeout");
  EXPECT_EQ(Error::task_cancel().to_string(), "Task cancel");
  EXPECT_EQ(Error::panic("boom").to_string(), "<Panic> :boom");
  EXPECT_EQ(report_err("bad").to_string(), "<Internal error> bad ");
  EXPECT_THAT(report_err("bad").debug_string(), HasSubstr("base/error.cpp:"));
}

TEST(Panic, ReportNamesThePlaceAndOnlyTheExecutorsFrames) {
  set_panic_hook();
  // The report has to name the line of the check call, so that call must stay directly below this
  // one.
  const int line = __LINE__ + 1;
  const std::string report = report_of([] { check(false, "row {} is missing", 7); });
  EXPECT_THAT(report, AllOf(StartsWith("# "), HasSubstr(fmt::format("base_test.cpp:{}:", line)),
                            HasSubstr(" \nrow 7 is missing, backtrace: \nSome("), Not(HasSubstr("testing::"))));
  // A standard exception carries neither a place nor a backtrace, hence the zeros and None.
  EXPECT_EQ(report_of([] { throw std::length_error("too long"); }), "# unknown:0:0 \ntoo long, backtrace: \nNone");
}

TEST(Utf8, FindsTheFirstIllFormedSequence) {
  // The first text is valid throughout, 1 + 2 + 3 + 4 = 10 bytes. The others stop at a byte that
  // never occurs, an overlong form, a surrogate, a code point above U+10FFFF and a sequence cut
  // short.
  const std::pair<std::string_view, size_t> cases[] = {
      {"aé€😀", 10}, {"a\xFF", 1}, {"\xC0\x80", 0}, {"ab\xED\xA0\x80", 2}, {"\xF4\x90\x80\x80", 0}, {"é\xE2\x82", 2}};
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid_utf8_prefix(text), valid) << text;
  EXPECT_EQ(to_utf8_lossy("a\xFFz"), "a\uFFFDz");
}

TEST(PasswordMask, HidesPasswordsHoweverTheTextIsWritten) {
  // A password runs to the last @ of its word or quoted string, so it may itself contain @, a
  // slash or a quote. Where the text is cut off before any @, everything to the end is masked.
  // JSON escapes are recognised and come out decoded, and pass%77ord counts as password, while
  // passwords does not.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mysql://u:secret@h:3306/db", "mysql://u:***@h:3306/db"},
      {R"({"a":"mysql://u:s@e\"c/r@h/d","b":"mysql://v:x@i"})", R"({"a":"mysql://u:***@h/d","b":"mysql://v:***@i"})"},
      {R"({"a":"mysql:\/\/u\u003asecret\u0040h"})", R"({"a":"mysql://u:***@h"})"},
      {R"({"a":"mysql://u:se"cret@h"})", R"({"a":"mysql://u:***@h"})"},
      {R"({"a":"mysql://u:secr)", R"({"a":"mysql://u:***)"},
      {R"({"a":"http://h:80","b":"x@y"})", R"({"a":"http://h:80","b":"x@y"})"},
      {R"({"a":"mysql:u:secret@h","b":"mysql:/u:secret@h/d","c":"u:secret@h"})",
       R"({"a":"mysql:***@h","b":"mysql:***@h/d","c":"u:***@h"})"},
      {R"({"a":"u:secr)", R"({"a":"u:***)"},
      {R"(Task { name: "u:se cret@h", id: 7 })", R"(Task { name: "u:***@h", id: 7 })"},
      {"begin task: u:secret@h@7 at 12:00 by x@y", "begin task: u:***@7 at 12:00 by x@y"},
      {"mysql://u@h:1/db?password=s:e@cret&compress=true", "mysql://u@h:1/db?password=***&compress=true"},
      {"mysql://u:s@h/?ssl_ca=a&PassWord=x&pass%77ord=y@z&password",
       "mysql://u:***@h/?ssl_ca=a&PassWord=***&pass%77ord=***&password"},
      {R"({"a":"mysql://u@h/\u003fpass\u0077ord\u003dsecret","b":"h/?password=secr)",
       R"({"a":"mysql://u@h/?password=***","b":"h/?password=***)"},
      {"on h/?password=secret@7 and x?passwords=y", "on h/?password=*** and x?passwords=y"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(mask_passwords(text), masked);
  // Here the whole text is one URL, so the quote and comma belong to the password.
  EXPECT_EQ(mask_url_password(R"(u:se",cret@h:1)"), "u:***@h:1");
  EXPECT_EQ(mask_url_password("http://h:80"), "http://h:80");
}

TEST(Scope, AllocationsAreAlignedAndDisjointAndCleanedUpOnReset) {
  Scope scope;
  const auto resource = std::make_shared<int>();
  for (int round = 0; round < 2; ++round) {
    std::vector<std::span<uint64_t>> runs;
    for (uint64_t size = 1; size < 200; ++size) {
      // Three bytes leave the next free position unaligned, so the array after it has to be
      // aligned anew.
      EXPECT_EQ(scope.copy("odd"), "odd");
      std::ranges::fill(runs.emplace_back(scope.allocate_array<uint64_t>(size)), size);
    }
    for (const auto run : runs) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(run.data()) % alignof(uint64_t), 0);
      // Each run was filled with its own length, so a later run overlapping it would have left a
      // different number.
      EXPECT_EQ(std::ranges::count(run, run.size()), std::ssize(run));
    }
    scope.emplace<std::shared_ptr<int>>(resource);
    EXPECT_EQ(resource.use_count(), 2);
    // The reset must run the destructor of the stored pointer, which brings the count back from 2
    // to 1.
    scope.reset();
    EXPECT_EQ(resource.use_count(), 1);
  }
}

}  // namespace
}  // namespace velmora::test
