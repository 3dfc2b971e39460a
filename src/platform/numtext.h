#pragma once
// The two number-to-text forms of the old platform.
//  plain:  no leading blank; "-" before a negative value; "0" before the point of a magnitude
//          below 1 (0.5 -> "0.5"); 15 significant digits for a Double, 7 for a Single; no
//          trailing zeros; no point for whole values; exponent form ("1E-05", "1.5E+15") below
//          1E-04 and from 1E+15 on (1E+07 for a Single).
//  Str:    the same with one blank before a value that is not negative and without the "0"
//          before the point (" .5", "-.5").
#include <string>

namespace travek5 {

std::string plain(double v);
std::string plainSingle(float v);
std::string Str(double v);
std::string StrSingle(float v);

}  // namespace travek5
