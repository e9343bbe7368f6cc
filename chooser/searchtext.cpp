#include "chooser/searchtext.h"

#include <array>

namespace varnok::chooser {

namespace {

// The folding itself: canonical decomposition puts every accent (háček,
// čárka, kroužek) in a combining mark of its own, which is dropped; the
// rest is case-folded.
QString fold(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            key.append(c);
    }
    return key.toCaseFolded();
}

// Latin letters with their accents, Czech among them, fold one by one:
// each character's fold is looked up instead of normalising the text, which
// costs a list of thousands of names noticeably more.
constexpr char16_t kTableEnd = 0x250;

const std::array<QString, kTableEnd> &foldTable() {
    static const std::array<QString, kTableEnd> table = [] {
        std::array<QString, kTableEnd> t;
        for (char16_t c = 0; c < kTableEnd; ++c)
            t[c] = fold(QString(QChar(c)));
        return t;
    }();
    return table;
}

} // namespace

QString searchKey(const QString &text) {
    const std::array<QString, kTableEnd> &table = foldTable();
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= kTableEnd)
            return fold(text);
        key.append(table[c.unicode()]);
    }
    return key;
}

bool matchesFilter(const QString &filter, const QString &ico, const QString &name) {
    return matchesKeys(searchKey(filter.trimmed()), searchKey(ico), searchKey(name));
}

bool matchesKeys(const QString &filterKey, const QString &icoKey, const QString &nameKey) {
    return filterKey.isEmpty() || icoKey.contains(filterKey) || nameKey.contains(filterKey);
}

} // namespace varnok::chooser
