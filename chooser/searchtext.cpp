#include "chooser/searchtext.h"

namespace varnok::chooser {

QString searchKey(const QString &text) {
    // Canonical decomposition puts every accent (háček, čárka, kroužek) in
    // a combining mark of its own, which is dropped.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            key.append(c);
    }
    return key.toCaseFolded();
}

bool matchesFilter(const QString &filter, const QString &ico, const QString &name) {
    return matchesKeys(searchKey(filter.trimmed()), searchKey(ico), searchKey(name));
}

bool matchesKeys(const QString &filterKey, const QString &icoKey, const QString &nameKey) {
    return filterKey.isEmpty() || icoKey.contains(filterKey) || nameKey.contains(filterKey);
}

} // namespace varnok::chooser
