// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text line forms of the old platform's sequential files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace travek5 {

// Written line: items separated by commas, texts in double quotes, numbers in the plain form.
// str() has no line end; the file slot adds CR LF.
class WrittenLine {
 public:
  // Room for a passage line of the run log (about 200 characters) without growing.
  WrittenLine() { line_.reserve(256); }
  WrittenLine& text(std::string_view s);
  WrittenLine& number(double v);
  WrittenLine& numberSingle(float v);
  const std::string& str() const { return line_; }

 private:
  void separate();
  std::string line_;
  bool first_ = true;
};

// Printed line: texts as they are, each number in the Str form followed by one blank, items
// joined directly (the ';' of the old platform); nextZone() moves to the start of the next print
// zone of 14 characters (the ',').
class PrintedLine {
 public:
  PrintedLine& text(std::string_view s);
  PrintedLine& number(double v);
  PrintedLine& numberSingle(float v);
  PrintedLine& nextZone();
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

// Item reader over the whole contents of a text file: items are separated by commas or line
// ends (CR LF, LF or CR); blanks and tabs around an item are ignored; a quoted item may hold
// commas (text after its closing quote up to the separator is ignored). Line ends before an item
// are skipped, so blank lines and a comma at the end of a line make no empty items; two commas
// in a row do (an empty text, or 0 when read as a number).
class ItemReader {
 public:
  ItemReader() = default;
  explicit ItemReader(std::string contents);
  // True when no further item is left (only blanks and line ends remain).
  bool atEnd() const;
  // The next item's text; error 62 (input past end of file) when none is left.
  std::string nextItem();
  // The next item as a number; error 62 past the end, 13 (type mismatch) when the item is not
  // a number at all, 6 when it is beyond the Double range. An empty item reads as 0.
  double nextNumber();
  // The next item as a 16-bit integer (nearest, halves to even); errors as nextNumber, 6 when
  // the value does not fit.
  int16_t nextInteger();

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace travek5
