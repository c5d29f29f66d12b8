/*
 * Validates a player's name by mapping it to NFC with utf8proc, then walking its code points to
 * refuse control characters, line and paragraph separators and surrogates. Space separators at
 * both ends are trimmed, and what remains is counted in code points against kMaxNameLength.
 */
#include "board/names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace ms::board {

bool NormaliseName(const std::string& given, std::string& name, std::string& why) {
  utf8proc_uint8_t* nfc = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(given.data()), static_cast<utf8proc_ssize_t>(given.size()),
                   &nfc, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) {
    why = "A name must be text in UTF-8; type it again.";
    return false;
  }
  // utf8proc_map allocates its result with malloc, so free releases it on every return path below.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(nfc, &std::free);
  std::string text(reinterpret_cast<const char*>(nfc), static_cast<std::size_t>(length));

  // Blanks at either end are trimmed; control characters are refused.
  std::size_t first = std::string::npos, last = 0;
  // first and last bracket the non-space code points by byte offset: for "  Ann " first is 2 and
  // last is 5, so the name is "Ann".
  for (utf8proc_ssize_t at = 0; at < length;) {
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t size = utf8proc_iterate(nfc + at, length - at, &code);
    const utf8proc_category_t category = utf8proc_category(code);
    if (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_ZL ||
        category == UTF8PROC_CATEGORY_ZP || category == UTF8PROC_CATEGORY_CS) {
      why = "A name cannot hold control characters or line breaks; type it on one line.";
      return false;
    }
    if (category != UTF8PROC_CATEGORY_ZS) {
      if (first == std::string::npos) first = static_cast<std::size_t>(at);
      last = static_cast<std::size_t>(at + size);
    }
    at += size;
  }
  if (first == std::string::npos) {
    why = "A name is needed to put a game on the board; type one.";
    return false;
  }
  name = text.substr(first, last - first);
  int characters = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), which gives one count per
    // code point.
    if ((static_cast<unsigned char>(name[at]) & 0xc0) != 0x80) ++characters;
  }
  if (characters > kMaxNameLength) {
    why = "A name can have at most " + std::to_string(kMaxNameLength) + " characters; shorten it.";
    return false;
  }
  return true;
}

}  // namespace ms::board
