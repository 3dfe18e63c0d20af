/*
 * Declares small types that describe themselves and checks how they are read, written, printed and
 * compared. A struct gives its name and lists its members once in fields(), and all four
 * operations follow from that list. Shape is the polymorphic case: its registry picks the concrete
 * type by the "type" tag. The later tests cover the wording of refusals and the limits of numbers.
 */
#include <cmath>

#include "json/registry.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

enum class Color { Red, Green, Blue };
// The names stand in the order of the enumerators, so Blue, with value 2, is the third.
constexpr auto enum_names(Color) { return std::array<std::string_view, 3>{"RED", "GREEN", "BLUE"}; }

struct Shape : json::Tagged {
  static json::Registry<Shape>& registry();
  bool equal(const Shape& other) const { return tag() == other.tag(); }
};

struct Dot : json::WithFields<Dot, Shape> {
  static constexpr std::string_view type_name = "Dot";
  static constexpr auto fields() { return std::tuple{}; }
};

struct Circle : json::WithFields<Circle, Shape> {
  static constexpr std::string_view type_name = "Circle";
  static constexpr auto fields() { return std::tuple{field("radius", &Circle::radius)}; }
  // Checks the object once its fields are read; an error here fails the whole read, as the
  // negative radius case below shows.
  Status after_read() const { return radius >= 0 ? Status{} : internal_error("negative radius"); }

  double radius = 0;
};

// Defined only here because the registry needs Dot and Circle as complete types. A new shape must
// be added to this list before its tag can be read.
json::Registry<Shape>& Shape::registry() { return json::fixed_registry<Shape, Dot, Circle>(); }

struct Drawing {
  static constexpr std::string_view type_name = "Drawing";
  static constexpr auto fields() {
    // The order of this list is the order of the written fields, and also of the values when a
    // drawing is given as an array. The id is read and written like the others but plays no part
    // in equality.
    return std::tuple{field("id", &Drawing::id).not_compared(), field("color", &Drawing::color),
                      field("shapes", &Drawing::shapes), field("title", &Drawing::title)};
  }

  uint32_t id = 0;
  Color color = Color::Red;
  std::vector<std::shared_ptr<const Shape>> shapes;
  std::optional<std::string> title;
};

TEST(Json, OneFieldTableGivesReaderWriterDebugFormAndEquality) {
  // The fields come in another order, the unknown "x" is skipped, and the tag may follow the data
  // it describes. The radius 2 is written back as 2.0 because the field is a double.
  const auto drawing = unwrap(json::from_string<Drawing>(
      R"({"title":"a\"\u0001é","x":[{}],"shapes":[{"radius":2,"type":"Circle"}],"color":"BLUE","id":7})"));
  EXPECT_EQ(json::to_string(drawing),
            R"({"id":7,"color":"BLUE","shapes":[{"type":"Circle","radius":2.0}],"title":"a\"\u0001é"})");
  EXPECT_EQ(json::debug_string(drawing),
            R"(Drawing { id: 7, color: BLUE, shapes: [Circle { radius: 2.0 }], title: Some("a\"\u0001é") })");

  // The array form gives the same drawing by position. Its id is 8 instead of 7, which equality
  // must overlook.
  auto other = unwrap(json::from_string<Drawing>(R"([8,"BLUE",[{"type":"Circle","radius":2}],"a\"\u0001é"])"));
  EXPECT_TRUE(json::equal(drawing, other));
  other.shapes.push_back(std::make_shared<Dot>());
  EXPECT_FALSE(json::equal(drawing, other));
}

// The first fault in reading order decides the message: a second id is reported before the bad
// colour that follows it. Text echoed in a message has its password replaced by ***, in a URL, in
// a bare user:password@host and in an unknown tag alike.
TEST(Json, RefusalsSayWhatAndWhere) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL byte in the text. The array before it is 17 bytes long, so the NUL
  // is the trailing character at column 18.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\n\"id\":1}", "missing field `color` at line 2 column 7"},
      {R"({"id":1,"id":1})", "duplicate field `id` at line 1 column 14"},
      {R"([1,"RED"])", "invalid length 2, expected struct Drawing with 4 elements"},
      {R"({"id":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"id":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id":"mysql://u:secret@h"})", R"(invalid type: string "mysql://u:***@h", expected u32)"},
      {R"({"id":"root:secret@h"})", R"(invalid type: string "root:***@h", expected u32)"},
      {R"({"color":"red","id":-1})", "unknown variant `red`"},
      {R"({"shapes":[{"type":"dot"}]})", "unknown variant `dot`"},
      {R"({"color":"RED","id":1,"title":null,"id":2,"color":"red"})", "duplicate field `id`"},
      {R"([1,"red",[],null])", "unknown variant `red`, expected one of `RED`, `GREEN`, `BLUE`"},
      {R"([1,"RED",[{"type":"dot"}],null])", "unknown variant `dot`, expected `Circle` or `Dot`"},
      {R"([1,"RED",[{"type":"u:secret@h"}],null])", "unknown variant `u:***@h`"},
      {R"([1,"RED",[{}],null])", "missing field `type`"},
      {R"([1,"RED",[{"type":"Circle","radius":-1}],null])", "negative radius at line 1"},
      {"[1,\"RED\",[],null]\0"s, "trailing characters at line 1 column 18"},
      {"[1,\"\xFF\"]", "invalid UTF-8"},
      {R"({"ignored":)" + std::string(127, '[') + std::string(127, ']') + "}", "recursion limit exceeded"},
  };
  for (const auto& [text, message] : cases) EXPECT_THAT(json::from_string<Drawing>(text), FailsWith(message)) << text;
  // 127 nested arrays alone are within the limit. In the case above the enclosing object adds one
  // more level, which is too deep even inside an ignored field.
  EXPECT_THAT(json::parse(std::string(127, '[') + std::string(127, ']')), IsOk());
}

template <class T>
void expect_round_trips(std::initializer_list<T> values) {
  // The comparison is exact, so the writer must give enough digits to find the same value again.
  for (const T value : values) EXPECT_TRUE(json::from_string<T>(json::to_string(value)) == value);
}

TEST(Json, NumbersAreExact) {
  expect_round_trips<uint64_t>({0, UINT64_MAX});
  expect_round_trips<int64_t>({INT64_MIN, INT64_MAX});
  expect_round_trips<__int128>({std::numeric_limits<__int128>::min(), std::numeric_limits<__int128>::max()});
  expect_round_trips<double>({0.1, 1e23, 5e-324, -1.7976931348623157e308});
  expect_round_trips<float>({0.1F, 3.4028235e38F});
  // -1e39 is a valid double but too large for a float, and becomes an infinity. A number beyond
  // the range of double, such as 9e308, is refused, while one too small becomes 0.
  EXPECT_EQ(unwrap(json::from_string<float>("-1e39")), -INFINITY);
  EXPECT_EQ(unwrap(json::from_string<double>("1e-400")), 0.0);
  EXPECT_FALSE(json::from_string<double>("9e308"));
  // This is 2^128 + 1, which a reader that wrapped around would take for 1.
  EXPECT_FALSE(json::from_string<__int128>("340282366920938463463374607431768211457"));
  // JSON has no way to write NaN.
  EXPECT_EQ(json::to_string(std::nan("")), "null");
}

}  // namespace
}  // namespace velmora::test
