#include "text/name_order.h"

#include <cstdint>

namespace reelcalc {

namespace {

// The base letters of the Latin letters U+00C0 to U+017F, in runs of code
// points that share them: "À" to "Å" are a, "Æ" is ae, "ß" is ss, and the
// multiplication and division signs (U+00D7, U+00F7) are no letters ("").
struct LetterRun {
  std::uint32_t first, last;
  const char* base;
};
constexpr LetterRun kLatinLetters[] = {
    {0xC0, 0xC5, "a"},   {0xC6, 0xC6, "ae"},   {0xC7, 0xC7, "c"},   {0xC8, 0xCB, "e"},
    {0xCC, 0xCF, "i"},   {0xD0, 0xD0, "d"},    {0xD1, 0xD1, "n"},   {0xD2, 0xD6, "o"},
    {0xD7, 0xD7, ""},    {0xD8, 0xD8, "o"},    {0xD9, 0xDC, "u"},   {0xDD, 0xDD, "y"},
    {0xDE, 0xDE, "th"},  {0xDF, 0xDF, "ss"},   {0xE0, 0xE5, "a"},   {0xE6, 0xE6, "ae"},
    {0xE7, 0xE7, "c"},   {0xE8, 0xEB, "e"},    {0xEC, 0xEF, "i"},   {0xF0, 0xF0, "d"},
    {0xF1, 0xF1, "n"},   {0xF2, 0xF6, "o"},    {0xF7, 0xF7, ""},    {0xF8, 0xF8, "o"},
    {0xF9, 0xFC, "u"},   {0xFD, 0xFD, "y"},    {0xFE, 0xFE, "th"},  {0xFF, 0xFF, "y"},
    {0x100, 0x105, "a"}, {0x106, 0x10D, "c"},  {0x10E, 0x111, "d"}, {0x112, 0x11B, "e"},
    {0x11C, 0x123, "g"}, {0x124, 0x127, "h"},  {0x128, 0x131, "i"}, {0x132, 0x133, "ij"},
    {0x134, 0x135, "j"}, {0x136, 0x138, "k"},  {0x139, 0x142, "l"}, {0x143, 0x14B, "n"},
    {0x14C, 0x151, "o"}, {0x152, 0x153, "oe"}, {0x154, 0x159, "r"}, {0x15A, 0x161, "s"},
    {0x162, 0x167, "t"}, {0x168, 0x173, "u"},  {0x174, 0x175, "w"}, {0x176, 0x178, "y"},
    {0x179, 0x17E, "z"}, {0x17F, 0x17F, "s"},
};

// The base letters of the two-byte UTF-8 character at name[i], or null when
// it is none of the Latin letters above.
const char* latin_base(std::string_view name, std::size_t i) {
  if (i + 1 >= name.size()) return nullptr;
  const unsigned char lead = static_cast<unsigned char>(name[i]);
  const unsigned char next = static_cast<unsigned char>(name[i + 1]);
  if (lead < 0xC3 || lead > 0xC5 || (next & 0xC0) != 0x80) return nullptr;
  const std::uint32_t code = (lead & 0x1Fu) << 6 | (next & 0x3Fu);
  for (const LetterRun& run : kLatinLetters) {
    if (code >= run.first && code <= run.last) return *run.base ? run.base : nullptr;
  }
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte's place among the others: a dot first, so that a name's stem
// before its extension is compared as a whole ("a.flac" before "a 2.flac"),
// then every byte by its value, capitals as small letters.
int rank(char c) {
  if (c == '.') return -1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return static_cast<unsigned char>(c);
}

// Compares the runs of digits at a[*i] and b[*j] by value and moves past
// them: -1, 0 or 1.
int compare_numbers(std::string_view a, size_t* i, std::string_view b, size_t* j) {
  while (*i < a.size() && a[*i] == '0') ++*i;
  while (*j < b.size() && b[*j] == '0') ++*j;
  size_t a_begin = *i, b_begin = *j;
  while (*i < a.size() && is_digit(a[*i])) ++*i;
  while (*j < b.size() && is_digit(b[*j])) ++*j;
  // Without leading zeros, the longer run is the larger number.
  size_t a_length = *i - a_begin, b_length = *j - b_begin;
  if (a_length != b_length) return a_length < b_length ? -1 : 1;
  int order = a.substr(a_begin, a_length).compare(b.substr(b_begin, b_length));
  return order < 0 ? -1 : order > 0;
}

// A name read as the rules compare it: each accented Latin letter as its
// base letters, every other byte as it is.
struct Cursor {
  std::string_view name;
  size_t i = 0;
  const char* pending = nullptr;  // the rest of a letter's base letters ("e" of "ae")

  bool done() const { return pending == nullptr && i >= name.size(); }
  bool at_digit() const { return pending == nullptr && i < name.size() && is_digit(name[i]); }
  char peek() const {
    if (pending) return *pending;
    const char* base = latin_base(name, i);
    return base ? *base : name[i];
  }
  void advance() {
    if (pending) {
      if (*++pending == '\0') pending = nullptr;
    } else if (const char* base = latin_base(name, i)) {
      i += 2;
      if (base[1] != '\0') pending = base + 1;
    } else {
      ++i;
    }
  }
};

// The order of the rules alone: -1, 0 (alike) or 1.
int compare_names(std::string_view a_name, std::string_view b_name) {
  Cursor a{a_name}, b{b_name};
  while (!a.done() && !b.done()) {
    // A number against a number by value; a number against another byte
    // by its first digit, which stands where every digit does.
    if (a.at_digit() && b.at_digit()) {
      if (int order = compare_numbers(a.name, &a.i, b.name, &b.i)) return order;
      continue;
    }
    int a_rank = rank(a.peek()), b_rank = rank(b.peek());
    if (a_rank != b_rank) return a_rank < b_rank ? -1 : 1;
    a.advance();
    b.advance();
  }
  if (!a.done()) return 1;
  if (!b.done()) return -1;
  return 0;
}

}  // namespace

bool name_before(std::string_view a, std::string_view b) {
  if (int order = compare_names(a, b)) return order < 0;
  return a < b;
}

}  // namespace reelcalc
