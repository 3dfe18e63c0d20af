/*
 * Writes three related tables, each as a CREATE TABLE statement and a file of tab-separated rows,
 * and gives their row counts. `generate` first looks for a receipt of an earlier run and calls
 * `write_tables` only if it cannot read one. One `Dice` passes through all the row writers, so
 * each value depends on every draw before it: adding, removing or moving a draw changes the rest
 * of the data. Line items are written before the order they belong to, because its total and
 * status are derived from them.
 */
#include "dataset.h"

#include <fmt/os.h>

#include <array>
#include <fstream>
#include <random>

#include "typ/temporal/date.h"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// The text rows carry no column names, so the columns of each table must stand in the order in
// which its writer prints them.
constexpr std::string_view kCustomer = R"(  c_custkey INT NOT NULL,
  c_name VARCHAR(25) NOT NULL,
  c_address VARCHAR(40) NOT NULL,
  c_nationkey INT NOT NULL,
  c_phone CHAR(15) NOT NULL,
  c_acctbal DECIMAL(15,2) NOT NULL,
  c_mktsegment CHAR(10) NOT NULL,
  c_comment VARCHAR(117) NOT NULL,
  PRIMARY KEY (c_custkey))";

constexpr std::string_view kOrders = R"(  o_orderkey INT NOT NULL,
  o_custkey INT NOT NULL,
  o_orderstatus CHAR(1) NOT NULL,
  o_totalprice DECIMAL(15,2) NOT NULL,
  o_orderdate DATE NOT NULL,
  o_orderpriority CHAR(15) NOT NULL,
  o_clerk CHAR(15) NOT NULL,
  o_shippriority INT NOT NULL,
  o_comment VARCHAR(79) NOT NULL,
  PRIMARY KEY (o_orderkey),
  KEY by_customer (o_custkey))";

constexpr std::string_view kLineitem = R"(  l_orderkey INT NOT NULL,
  l_partkey INT NOT NULL,
  l_suppkey INT NOT NULL,
  l_linenumber INT NOT NULL,
  l_quantity DECIMAL(15,2) NOT NULL,
  l_extendedprice DECIMAL(15,2) NOT NULL,
  l_discount DECIMAL(15,2) NOT NULL,
  l_tax DECIMAL(15,2) NOT NULL,
  l_returnflag CHAR(1) NOT NULL,
  l_linestatus CHAR(1) NOT NULL,
  l_shipdate DATE NOT NULL,
  l_commitdate DATE NOT NULL,
  l_receiptdate DATE NOT NULL,
  l_shipinstruct CHAR(25) NOT NULL,
  l_shipmode CHAR(10) NOT NULL,
  l_comment VARCHAR(44) NOT NULL,
  PRIMARY KEY (l_orderkey, l_linenumber))";

constexpr std::array kSegments = {"AUTOMOBILE", "BUILDING", "FURNITURE", "HOUSEHOLD", "MACHINERY"};
constexpr std::array kPriorities = {"1-URGENT", "2-HIGH", "3-MEDIUM", "4-NORMAL", "5-LOW"};
constexpr std::array kInstructions = {"LEAVE AT THE DOOR", "SIGNATURE NEEDED", "CALL FIRST", "NONE"};
constexpr std::array kModes = {"AIR", "COURIER", "MAIL", "PICKUP", "RAIL", "SHIP", "TRUCK"};
constexpr std::array kWords = {"special",  "requests", "parcel", "arrived", "late",   "invoice",  "awaits",
                               "review",   "fragile",  "goods",  "repeat",  "order",  "for",      "the",
                               "northern", "depot",    "price",  "agreed",  "by",     "phone",    "partial",
                               "refund",   "offered",  "pallet", "needs",   "labels", "customer", "prefers",
                               "morning",  "slots",    "urgent", "credit"};

constexpr int32_t kFirstOrderDay = ymd2day(1992, 1, 1);
// The last order can ship 121 days later and arrive 30 days after that, so no date goes beyond
// 1998-12-31.
constexpr int32_t kLastOrderDay = ymd2day(1998, 8, 2);
// The day on which the data pretends to be written: lines shipped later are still open, and lines
// received later cannot have been returned.
constexpr int32_t kToday = ymd2day(1995, 6, 17);

/// Draws without the standard distributions, whose results differ between libraries.
class Dice {
 public:
  // Both ends are included, and `low` must not exceed `high`. The sum is unsigned, so a negative
  // `low` wraps around and the cast brings it back: between(-99'999, 999'999) with a remainder of
  // 0 gives -99,999. The result must fit 32 bits.
  int32_t between(int64_t low, int64_t high) { return static_cast<int32_t>(low + engine_() % (high - low + 1)); }

  template <size_t N>
  const char* one_of(const std::array<const char*, N>& choices) {
    return choices[engine_() % N];
  }

  // Gives exactly the drawn length, in bytes: words are added until the text is long enough, then
  // it is cut, often within a word. `longest` must fit the column.
  std::string words(size_t shortest, size_t longest) {
    const size_t length = between(shortest, longest);
    std::string text = one_of(kWords);
    while (text.size() < length) text.append(" ").append(one_of(kWords));
    text.resize(length);
    // A cut just after a word would leave a trailing space, which comparisons and CHAR columns may
    // treat in a way of their own.
    if (text.ends_with(' ')) text.back() = '.';
    return text;
  }

 private:
  std::mt19937_64 engine_{2026};
};

std::string money(int64_t cents) {
  // The sign is printed apart because -5 / 100 is 0 and would lose it: -5 gives -0.05.
  return fmt::format("{}{}.{:02}", cents < 0 ? "-" : "", std::abs(cents) / 100, std::abs(cents) % 100);
}

std::string day(int32_t number) { return Date{number}.to_str(); }

fmt::ostream create_table(const fs::path& schema, const std::string& name, std::string_view elements) {
  // This stream is a temporary, so the schema file is complete and closed at the end of the
  // statement. The stream returned below stays open for the rows until the caller drops it.
  fmt::output_file((schema / (name + ".sql")).string())
      .print("CREATE TABLE {} (\n{}\n) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\n", name, elements);
  return fmt::output_file((schema / (name + ".txt")).string());
}

// Each value is drawn in a statement of its own, because arguments are evaluated in no fixed order.

void write_customer(int32_t key, Dice& dice, fmt::ostream& out) {
  out.print("{0}\tCustomer#{0:09}\t{1}\t", key, dice.words(10, 40));
  const int32_t nation = dice.between(0, 24);
  // The nation plus 10 has two digits and the drawn number ten, so the phone takes 13 of its 15
  // characters.
  out.print("{}\t{}-{}\t", nation, nation + 10, dice.between(1'000'000'000, 2'000'000'000));
  out.print("{}\t", money(dice.between(-99'999, 999'999)));
  out.print("{}\t", dice.one_of(kSegments));
  out.print("{}\n", dice.words(29, 116));
}

// What an order needs to know of each of its lines; `charge` is in cents.
struct Line {
  int64_t charge;
  bool is_open;
};

Line write_lineitem(int32_t order, int32_t number, int32_t order_day, Dice& dice, fmt::ostream& out) {
  const int32_t part = dice.between(1, 200'000);
  const int32_t supplier = dice.between(1, 10'000);
  const int64_t quantity = dice.between(1, 50);
  // In cents, with a unit price fixed by the part: part 1234 costs 90,000 + 123 + 23,400 =
  // 113,523, so two of them cost 2,270.46.
  const int64_t price = quantity * (90'000 + part / 10 % 20'001 + 100 * (part % 1000));
  const int32_t discount = dice.between(0, 10);
  const int32_t tax = dice.between(0, 8);
  const int32_t shipped = order_day + dice.between(1, 121);
  const int32_t promised = order_day + dice.between(30, 90);
  const int32_t received = shipped + dice.between(1, 30);
  // Draws only for lines already received, so the number of draws differs from line to line.
  const char* returned = received > kToday ? "N" : dice.one_of(std::array{"R", "A"});

  // `money` takes hundredths: a quantity of 17 is passed as 1700 and printed as 17.00, and a
  // discount of 5 is printed as 0.05.
  out.print("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t", order, part, supplier, number, money(100 * quantity), money(price),
            money(discount), money(tax));
  out.print("{}\t{}\t{}\t{}\t{}\t{}\t", returned, shipped > kToday ? 'O' : 'F', day(shipped), day(promised),
            day(received), dice.one_of(kInstructions));
  out.print("{}\t", dice.one_of(kModes));
  out.print("{}\n", dice.words(10, 43));
  // Multiplies before dividing, so that cents are cut off only once: 10,000 at 5% discount and 8%
  // tax gives 10,000 * 95 * 108 / 10,000 = 10,260.
  return {price * (100 - discount) * (100 + tax) / 10'000, shipped > kToday};
}

/// Gives the number of line items.
int32_t write_order(int32_t key, uint64_t customers, Dice& dice, fmt::ostream& orders, fmt::ostream& lineitems) {
  int32_t customer = dice.between(1, static_cast<int64_t>(customers));
  // Customer 6 becomes 5, for example. The smallest key changed is 3, so the result never falls
  // below 1.
  if (customer % 3 == 0) --customer;  // a third of the customers never order
  const int32_t order_day = dice.between(kFirstOrderDay, kLastOrderDay);
  const int32_t lines = dice.between(1, 7);
  int64_t total = 0;
  int32_t open = 0;
  for (int32_t number = 1; number <= lines; ++number) {
    const Line line = write_lineitem(key, number, order_day, dice, lineitems);
    total += line.charge;
    open += line.is_open ? 1 : 0;
  }
  // There is at least one line, so "all open" and "none open" cannot both hold. A mix gives P.
  const char status = open == lines ? 'O' : open == 0 ? 'F' : 'P';
  orders.print("{}\t{}\t{}\t{}\t{}\t{}\t", key, customer, status, money(total), day(order_day),
               dice.one_of(kPriorities));
  orders.print("Clerk#{:09}\t0\t", dice.between(1, 1000));
  orders.print("{}\n", dice.words(19, 78));
  return lines;
}

Dataset write_tables(double scale, const fs::path& schema) {
  fs::create_directories(schema);
  // The floor of 10 keeps tiny scales usable: 0.00001 would give a single customer.
  Dataset sizes{.customers = std::max<uint64_t>(10, static_cast<uint64_t>(150'000 * scale))};
  sizes.orders = 10 * sizes.customers;
  Dice dice;

  fmt::ostream customers = create_table(schema, "customer", kCustomer);
  for (uint64_t key = 1; key <= sizes.customers; ++key) write_customer(static_cast<int32_t>(key), dice, customers);

  fmt::ostream orders = create_table(schema, "orders", kOrders);
  fmt::ostream lineitems = create_table(schema, "lineitem", kLineitem);
  for (uint64_t order = 0; order < sizes.orders; ++order) {
    // Eight keys in a row, then 24 left out: order 7 gets key 8 and order 8 gets key 33. Keys grow
    // four times as fast as orders and must still fit an INT.
    const auto key = static_cast<int32_t>(order / 8 * 32 + order % 8 + 1);  // with gaps, as real keys have
    sizes.lineitems += write_order(key, sizes.customers, dice, orders, lineitems);
  }
  return sizes;
}

}  // namespace

Dataset Dataset::generate(double scale, const fs::path& tables) {
  // Written last, so that an interrupted run is not taken for a finished one.
  const fs::path receipt = tables.string() + ".rows";
  Dataset sizes;
  // All three counts must be readable; a missing or empty receipt leads to a new run. The receipt
  // does not hold the scale, so each scale needs a directory of its own.
  if (std::ifstream(receipt) >> sizes.customers >> sizes.orders >> sizes.lineitems) return sizes;
  sizes = write_tables(scale, tables / kSchema);
  std::ofstream(receipt) << sizes.customers << ' ' << sizes.orders << ' ' << sizes.lineitems << '\n';
  return sizes;
}

}  // namespace velmora::bench
