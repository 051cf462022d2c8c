#include "DiagnosticLine.h"

#include "SystemDiagnostics.h"

namespace {

// The code point of the well-formed UTF-8 sequence at text[at], and its length; length 0 when the
// bytes there are no such sequence (overlong forms and surrogates included).
struct Utf8Char {
  char32_t code = 0;
  qsizetype length = 0;
};

Utf8Char utf8At(const QByteArray& text, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(text[at + i]); };
  // The lead byte tells the length and holds the code's first bits.
  const unsigned char lead = byte(0);
  qsizetype length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || at + length > text.size()) return {};
  char32_t code = lead & (0x7Fu >> length);
  for (qsizetype i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

bool isHidden(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

QByteArray hex(unsigned value, int digits) {
  return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

}  // namespace

QByteArray shownOnTerminal(const QByteArray& text) {
  QByteArray shown;
  shown.reserve(text.size());
  for (qsizetype at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F)
        shown += "\\x" + hex(byte, 2).toLower();
      else
        shown += char(byte);
      ++at;
    } else if (const Utf8Char c = utf8At(text, at); c.length > 0) {
      if (isHidden(c.code))
        shown += "\\u" + hex(c.code, 4);
      else
        shown += text.mid(at, c.length);
      at += c.length;
    } else {
      // A byte of no UTF-8 character: 0x80-0x9F are the C1 controls of 8-bit terminals.
      if (byte <= 0x9F)
        shown += "\\x" + hex(byte, 2).toLower();
      else
        shown += char(byte);
      ++at;
    }
  }
  return shown;
}

void writeDiagnostic(const QByteArray& text) {
  writeStandardError(shownOnTerminal(programName() + ": " + text) + '\n');
}
