#pragma once

#include "common/error.h"

#include <QString>
#include <QStringList>

namespace varnok {

// The years the tab strip offers, each tab's text being its year.
//
// Section "Roky" of the configuration file may name them in one of two
// ways (not both):
//   Seznam=2022,2023,2024     the years, left to right as written
//   Poslednich=5              the last 5 years up to the current one
// Without either key the tabs are the built-in "2016", "2017", "2018".
//
// At most kMaxYearTabs tabs fit beside the title panel at the window's
// width. A value that names no year, a year that is not four digits, a
// year given twice or too many years throw an Error that names the file;
// the caller then keeps the built-in tabs.
constexpr int kMaxYearTabs = 9;

// A faulty section [Roky]. A file that cannot be read at all throws the
// ini file's own Error instead, which the connection settings report too.
class YearTabsError : public Error {
public:
    using Error::Error;
};

QStringList builtInYearTabs();
QStringList readYearTabs(const QString &iniPath, int currentYear);

} // namespace varnok
