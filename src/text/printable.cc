#include "text/printable.h"

#include <cstddef>
#include <cstdint>

namespace reelcalc {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence at text[at], or 0 when there is
// none: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto continues = [&](std::size_t i) {
    return at + i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continues(1) || !continues(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continues(1) || !continues(2) || !continues(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// What a terminal could take for a command, character by character: a
// byte that is no part of valid UTF-8, a C0 control or DEL, one of
// U+0080 to U+009F (which a terminal may act on as on ESC sequences), or
// none of those.
enum class Kind { kStray, kControl, kC1, kPlain };

Kind kind_of(std::string_view character) {
  const unsigned char c = static_cast<unsigned char>(character[0]);
  if (c < 0x20 || c == 0x7F) return Kind::kControl;
  if (c == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0) return Kind::kC1;
  return Kind::kPlain;
}

// text with each character, one byte for one that is not valid UTF-8, as
// show(kind, its bytes, out) writes it to out.
template <typename Show>
std::string shown_by_kind(std::string_view text, Show show) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_length(text, i);
    const std::string_view character = text.substr(i, length == 0 ? 1 : length);
    show(length == 0 ? Kind::kStray : kind_of(character), character, out);
    i += character.size();
  }
  return out;
}

}  // namespace

std::string controls_blanked(std::string_view text) {
  return shown_by_kind(text, [](Kind kind, std::string_view character, std::string& out) {
    const unsigned char c = static_cast<unsigned char>(character[0]);
    switch (kind) {
      case Kind::kStray:
        out += c >= 0x80 && c <= 0x9F ? ' ' : static_cast<char>(c);
        break;
      case Kind::kControl:
      case Kind::kC1:
        out += ' ';
        break;
      case Kind::kPlain:
        out += character;
        break;
    }
  });
}

std::string shown_name(std::string_view name) {
  if (name.size() <= kShownNameBytes) return std::string(name);
  constexpr std::size_t kEndBytes = kShownNameBytes / 3;
  std::size_t head = kShownNameBytes - kEndBytes;
  while (head > 0 && is_continuation(static_cast<unsigned char>(name[head]))) --head;
  std::size_t tail = name.size() - kEndBytes;
  while (tail < name.size() && is_continuation(static_cast<unsigned char>(name[tail]))) ++tail;
  return std::string(name.substr(0, head)) + "..." + std::string(name.substr(tail));
}

std::string printable_for_terminal(std::string_view text) {
  return shown_by_kind(text, [](Kind kind, std::string_view character, std::string& out) {
    const unsigned char c = static_cast<unsigned char>(character[0]);
    switch (kind) {
      case Kind::kStray:
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
      case Kind::kControl:
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
        break;
      case Kind::kC1: {
        const unsigned char low = static_cast<unsigned char>(character[1]) - 0x80;
        out += "\\u00";
        out += kHex[8 + (low >> 4)];
        out += kHex[low & 0xF];
        break;
      }
      case Kind::kPlain:
        out += c == '\\' ? std::string_view("\\\\") : character;
        break;
    }
  });
}

}  // namespace reelcalc
