#pragma once

#include <QString>

namespace varnok::chooser {

// The text as the filter compares it: lower case, without diacritics, so
// that "prikos" finds "Příkosice" and "PŘÍK" finds it too.
QString searchKey(const QString &text);

// Whether a company matches what the user typed: the folded text occurs in
// its IČO or in its name. An empty filter matches every company.
bool matchesFilter(const QString &filter, const QString &ico, const QString &name);

// The same on texts folded beforehand: the searchKey of the typed text
// (trimmed) against those of the IČO and the name.
bool matchesKeys(const QString &filterKey, const QString &icoKey, const QString &nameKey);

} // namespace varnok::chooser
