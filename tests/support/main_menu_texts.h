// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control form's title and main-menu lines as the program starts (database 0, no planet
// chosen), exactly as they read, trailing blanks included.
namespace travek5::testing {

inline const char* const kMenuAtStart[14] = {
    "Travek5 Demonstration",
    "0 Parameter Selection Menu",
    "1 Sun & ",
    "2 Sun, Mercury & ",
    "3 Sun, Mercury, Venus & Earth ",
    "4 Sun, Mercury, Venus, Earth & Mars",
    "5 Sun, Mercury, Venus, Earth, Mars & Jupiter",
    "6 Sun and six planets ",
    "7 Sun and seven planets ",
    "8 Figure Selection Menu ",
    "9 Command creation ",
    "10 View commands    ",
    "11 Command execution ",
    "12 View results      ",
};

}  // namespace travek5::testing
