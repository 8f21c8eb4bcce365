#pragma once

#include <QString>

// mFind: typing in a list box searches it. The operations work on the control that has the
// keyboard focus; a searchable list names its label in its "tag" property, and that label shows
// the search text and keeps it in its own "tag" property. A label whose "autoSize" property is
// set sizes itself to the caption it is given.
//
// The window passes the label name empty; an operation that finds it empty takes it from the
// focused list's tag and writes it back.

namespace findkey {
inline constexpr int Backspace = 8;
inline constexpr int Escape = 27;
inline constexpr int CtrlBackspace = 127; // the character Ctrl+Backspace types
inline constexpr int Up = 38;             // virtual-key codes of the released arrow keys
inline constexpr int Down = 40;
} // namespace findkey

// The focus enters a list: its label and search text become empty.
void FindInit(QString& labelName);

// A character typed in the focused list (its code, such as 1082 for "к"): extends, shortens or
// clears the search text and makes the first entry containing it current. keyAscii comes back 0
// when the key is consumed; otherwise the list's own key handling should run.
void FindKeyPress(int& keyAscii, QString& labelName);

// A key released in the focused list: after the list has moved one entry down (or up), moves on
// to the first entry at or after (before) it that contains the search text. keyCode comes back
// 0 after a match.
void FindKeyUp(int& keyCode, QString& labelName);

// The matches, case-insensitive and anywhere in the entry.
bool FindMatches(const QString& entry, const QString& searchText);      // as a typed key searches
bool FindMatchesLower(const QString& entry, const QString& searchText); // as the arrows search
