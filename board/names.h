// A player's name as the board keeps it: any text, normalised to NFC and
// capped, never markup, never a command: it is stored as given and shown
// as text.
#pragma once

#include <string>

namespace ms::board {

// The most characters (code points, after NFC) a name may have.
constexpr int kMaxNameLength = 24;

// The name in NFC, its blanks at either end trimmed; false, with one
// sentence in why, for a name that is empty, too long, not UTF-8, or holds
// a control character.
bool NormaliseName(const std::string& given, std::string& name, std::string& why);

}  // namespace ms::board
