/*
 * Shortens an over-long name by moving both cut points off UTF-8 continuation bytes, then counting
 * the bytes between them.
 */
#include "text/shortened_name.h"

#include "text/decimal.h"

namespace reelcalc {
namespace {

constexpr std::size_t kKeptBytes = 500;

bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string shortened_name(std::string_view name) {
  if (name.size() <= kMostShownNameBytes) return std::string(name);
  // Neither part starts or ends inside a character.
  std::size_t head = kKeptBytes;
  while (head > 0 && continues_character(name[head])) --head;
  // Past 1024 bytes, tail starts at 525 or later and head ends at 500 or earlier, so the count
  // stays positive.
  std::size_t tail = name.size() - kKeptBytes;
  while (tail < name.size() && continues_character(name[tail])) ++tail;
  std::string text(name.substr(0, head));
  text += "[... ";
  append_decimal(text, static_cast<std::int64_t>(tail - head));
  text += " bytes left out ...]";
  text += name.substr(tail);
  return text;
}

}  // namespace reelcalc
