// The one encoding between the page and its module: records written and
// read back field for field, the bytes the page's script expects, and
// records a hostile page could hand over (cut short, lengths past the end,
// counts no record holds, numbers no count holds).
#include "web/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace reelcalc {
namespace {

using Field = std::variant<std::uint32_t, double, std::string>;

std::string write(const std::vector<Field>& fields) {
  WireWriter out;
  for (const Field& field : fields) {
    if (auto* n = std::get_if<std::uint32_t>(&field)) out.u32(*n);
    if (auto* x = std::get_if<double>(&field)) out.f64(*x);
    if (auto* s = std::get_if<std::string>(&field)) out.bytes(*s);
  }
  return out.data();
}

std::vector<Field> read(const std::string& bytes, const std::vector<Field>& kinds) {
  WireFields in(bytes);
  std::vector<Field> fields;
  for (const Field& kind : kinds) {
    if (std::holds_alternative<std::uint32_t>(kind)) fields.emplace_back(in.u32());
    if (std::holds_alternative<double>(kind)) fields.emplace_back(in.f64());
    if (std::holds_alternative<std::string>(kind)) fields.emplace_back(in.bytes());
  }
  EXPECT_FALSE(in.more()) << "bytes left after the last field";
  return fields;
}

const std::vector<std::vector<Field>> kRecords = {
    {},
    {std::uint32_t{0}},
    {std::uint32_t{0xFFFFFFFF}, 0.5, std::string("abc")},
    {std::string(), std::string(), std::uint32_t{7}},
    // Bytes pass as they are: a title in Latin-1, one cut inside a UTF-8
    // sequence, zero bytes inside a string.
    {std::string("Caf\xE9"), std::string("\xC3"), std::string("a\0b\0", 4)},
    {-1.0, 9007199254740993.0, 1e300, -0.0, std::numeric_limits<double>::infinity()},
    {std::string(70000, 'x'), std::uint32_t{1}},
};

TEST(Wire, EveryRecordReadsBackFieldForField) {
  for (const auto& fields : kRecords) {
    const std::string bytes = write(fields);
    const std::vector<Field> back = read(bytes, fields);
    ASSERT_EQ(back.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (auto* x = std::get_if<double>(&fields[i])) {
        // Bit for bit: -0.0 stays negative.
        EXPECT_EQ(std::memcmp(x, &std::get<double>(back[i]), 8), 0) << i;
      } else {
        EXPECT_EQ(back[i], fields[i]) << i;
      }
    }
  }
}

// What module_bytes.js reads and writes: little-endian numbers, each
// string led by its length as 32 bits, nothing between the fields.
TEST(Wire, TheBytesThePageReads) {
  EXPECT_EQ(WireWriter().u32(0x01020304).f64(2.0).bytes("hi").data(),
            std::string("\x04\x03\x02\x01"
                        "\x00\x00\x00\x00\x00\x00\x00\x40"
                        "\x02\x00\x00\x00hi",
                        18));
  EXPECT_EQ(WireWriter().bytes("").data(), std::string(4, '\0'));
}

// Each record cut at every length: what is there reads as written, a
// string cut short keeps the bytes there are, the rest reads as 0 or
// empty, and the reader never passes the end.
TEST(Wire, ARecordCutShortReadsWhatIsThereAndZeroesAfter) {
  const std::vector<Field> fields = {std::uint32_t{5}, 1.5, std::string("title"), std::uint32_t{9}};
  const std::string whole = write(fields);
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const std::string cut = whole.substr(0, size);
    WireFields in(cut);
    EXPECT_EQ(in.u32(), size >= 4 ? 5u : 0u) << size;
    EXPECT_EQ(in.f64(), size >= 12 ? 1.5 : 0.0) << size;
    const std::string title = in.bytes();
    EXPECT_EQ(title, size >= 16 ? std::string("title").substr(0, size - 16) : "") << size;
    EXPECT_EQ(in.u32(), size == whole.size() ? 9u : 0u) << size;
    EXPECT_FALSE(in.more()) << size;
    EXPECT_EQ(in.left(), 0u) << size;
  }
}

TEST(Wire, LengthsAndCountsPastTheEndHoldOnlyWhatIsThere) {
  std::string bytes = WireWriter().u32(0xFFFFFFFF).data() + "abc";
  WireFields in(bytes);
  EXPECT_EQ(in.bytes(), "abc");
  EXPECT_EQ(in.bytes(), "");

  // A count of four thousand million songs of at least 20 bytes each, in a
  // record of 45 bytes: two.
  bytes = WireWriter().u32(0xFFFFFFFF).data() + std::string(41, '\0');
  WireFields counted(bytes);
  EXPECT_EQ(counted.count(20), 2u);

  // No bytes at all, or a null pointer with a size, or a negative size.
  EXPECT_FALSE(WireFields(nullptr, 12).more());
  EXPECT_FALSE(WireFields("abcd", -4).more());
  EXPECT_EQ(WireFields(nullptr, 0).bytes(), "");
}

TEST(Wire, AWholeNumberNoCountHoldsReadsAsZero) {
  const struct {
    double written;
    std::int64_t read;
  } cases[] = {
      {0, 0},
      {-1, -1},
      {3.99, 3},
      {9007199254740992.0, 9007199254740992},
      {-4.5e18, -4500000000000000000},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e19, 0},
      {-1e300, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_number(c.written), c.read) << c.written;
    const std::string bytes = WireWriter().f64(c.written).data();
    EXPECT_EQ(WireFields(bytes).i64(), c.read) << c.written;
  }
}

// The parts of an audio file: each its offset and its bytes; parts that
// touch join, a part cut short keeps its bytes, a part at no offset a file
// has is left out.
TEST(Wire, TheFilePartsAsTheyCome) {
  const std::string parts = WireWriter()
                                .f64(0)
                                .bytes("RIFF")
                                .f64(4)
                                .bytes("1234")
                                .f64(100)
                                .bytes("tail")
                                .f64(-8)
                                .bytes("none")
                                .data();
  const FileParts file = file_parts_from_wire(parts.data(), static_cast<int>(parts.size()), 104);
  EXPECT_EQ(file.size, 104);
  ASSERT_EQ(file.parts.size(), 2u);
  EXPECT_EQ(file.parts.at(0), "RIFF1234");
  EXPECT_EQ(file.parts.at(100), "tail");

  // An offset that is not a number reads as 0.
  const std::string nan = WireWriter().f64(std::nan("")).bytes("nan").data();
  EXPECT_EQ(file_parts_from_wire(nan.data(), static_cast<int>(nan.size()), 3).parts.at(0), "nan");

  // Cut inside the second part's bytes: the bytes there are.
  const std::string two = WireWriter().f64(0).bytes("RIFF").f64(10).bytes("abcdef").data();
  const FileParts cut = file_parts_from_wire(two.data(), static_cast<int>(two.size()) - 2, 16);
  EXPECT_EQ(cut.parts.at(10), "abcd");

  // Fewer bytes than a part's head: none; a size that is not a number: 0.
  EXPECT_TRUE(file_parts_from_wire(two.data(), 11, 16).parts.empty());
  EXPECT_EQ(file_parts_from_wire(two.data(), 0, std::nan("")).size, 0);
}

}  // namespace
}  // namespace reelcalc
