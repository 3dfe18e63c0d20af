/*
 * Checks how a database URL is split and decoded, and how named placeholders in SQL text become
 * positional ones.
 */
#include "plan/remote/database_url.h"
#include "plan/remote/placeholders.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

TEST(DatabaseUrl, IsDecodedAndNeverQuotedWhenRefused) {
  // The last "@" before the path ends the password, and escapes are decoded only after the split.
  // "%zz" and "%4" are no valid escapes and stay as they are.
  const DatabaseUrl url =
      unwrap(DatabaseUrl::parse("mysql://a%40b:p@s%2Fs%3F%25%2f%zz%4@[::1]:3307/d%20b@c?ssl_ca=/c@a"));
  EXPECT_EQ(std::tie(url.user, url.password, url.host, url.port, url.database, url.ssl_ca),
            std::tuple("a@b", "p@s/s?%/%zz%4", "::1", 3307, "d b@c", "/c@a"));
  EXPECT_TRUE(url.require_ssl && url.verify_ca && !url.compress);
  EXPECT_FALSE(unwrap(DatabaseUrl::parse("mysql://host")).require_ssl);

  for (const char* bad :
       {"http://u:secret@h", "mysql://u:secret@", "mysql://u:secret", "mysql://u:secret%00@h",
        "mysql://u:secret@h:65536", "mysql://u:se/cret@h", "mysql://h?secret=true", "mysql://h?compress=secret"}) {
    EXPECT_THAT(DatabaseUrl::parse(bad),
                testing::AllOf(FailsWith("invalid database URL"), testing::Not(FailsWith("secret"))));
  }
}

TEST(Placeholders, AreRecognisedOnlyOutsideQuotesAndComments) {
  EXPECT_EQ(with_positional_placeholders("select :a_1,?,@v:=1,1--:b"), "select ?,?,@v:=1,1--?");
  const std::string opaque = "':a\\':b' 'x'':c' \":d\" `:e\\` /*/ :f */ -- :g\n# :h\n";
  EXPECT_EQ(with_positional_placeholders(opaque + ":i ':unclosed\\"), opaque + "? ':unclosed\\");
}

}  // namespace
}  // namespace velmora::test
