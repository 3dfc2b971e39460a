// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textio.h"

#include <cmath>

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/numtext.h"

namespace travek5 {

// ---- written lines ------------------------------------------------------------------------

void WrittenLine::separate() {
  if (!first_) line_ += ',';
  first_ = false;
}

WrittenLine& WrittenLine::text(std::string_view s) {
  separate();
  line_ += '"';
  line_ += s;
  line_ += '"';
  return *this;
}

WrittenLine& WrittenLine::number(double v) {
  separate();
  appendPlain(line_, v);
  return *this;
}

WrittenLine& WrittenLine::numberSingle(float v) {
  separate();
  appendPlainSingle(line_, v);
  return *this;
}

// ---- printed lines ------------------------------------------------------------------------

namespace {
constexpr size_t kPrintZone = 14;
}

PrintedLine& PrintedLine::text(std::string_view s) {
  line_ += s;
  return *this;
}

PrintedLine& PrintedLine::number(double v) {
  appendStr(line_, v);
  line_ += ' ';
  return *this;
}

PrintedLine& PrintedLine::numberSingle(float v) {
  appendStrSingle(line_, v);
  line_ += ' ';
  return *this;
}

PrintedLine& PrintedLine::nextZone() {
  // Always moves on: a line standing exactly at a zone start goes to the following one.
  const size_t target = (line_.size() / kPrintZone + 1) * kPrintZone;
  line_.append(target - line_.size(), ' ');
  return *this;
}

// ---- item reader --------------------------------------------------------------------------

namespace {
bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool isLineEnd(char ch) { return ch == '\r' || ch == '\n'; }
}  // namespace

ItemReader::ItemReader(std::string contents) : data_(std::move(contents)) {}

bool ItemReader::atEnd() const {
  for (size_t i = pos_; i < data_.size(); ++i)
    if (!isBlank(data_[i]) && !isLineEnd(data_[i])) return false;
  return true;
}

std::string ItemReader::nextItem() {
  const size_t n = data_.size();
  // Blanks and line ends before an item are not part of it.
  while (pos_ < n && (isBlank(data_[pos_]) || isLineEnd(data_[pos_]))) ++pos_;
  if (pos_ >= n) raiseError(errInputPastEnd);

  std::string item;
  if (data_[pos_] == '"') {
    // Quoted item: everything up to the closing quote (or the end of the data).
    const size_t begin = ++pos_;
    while (pos_ < n && data_[pos_] != '"') ++pos_;
    item.assign(data_, begin, pos_ - begin);
    if (pos_ < n) ++pos_;  // closing quote
    // Anything after the closing quote up to the separator is ignored.
    while (pos_ < n && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
  } else {
    const size_t begin = pos_;
    while (pos_ < n && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
    size_t end = pos_;
    while (end > begin && isBlank(data_[end - 1])) --end;
    item.assign(data_, begin, end - begin);
  }
  // The separator: a comma, or one line end (CR LF, LF or CR).
  if (pos_ < n) {
    if (data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < n && data_[pos_] == '\n') ++pos_;
    } else if (data_[pos_] == ',' || data_[pos_] == '\n') {
      ++pos_;
    }
  }
  return item;
}

double ItemReader::nextNumber() {
  const std::string item = nextItem();
  size_t i = 0;
  while (i < item.size() && isBlank(item[i])) ++i;
  if (i == item.size()) return 0.0;  // an empty item reads as 0
  if (!startsWithNumber(item)) raiseError(errTypeMismatch);
  const double v = Val(item);
  if (!std::isfinite(v)) raiseError(errOverflow);
  return v;
}

int16_t ItemReader::nextInteger() { return CInt(nextNumber()); }

}  // namespace travek5
