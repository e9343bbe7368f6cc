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
    const QString needle = searchKey(filter.trimmed());
    if (needle.isEmpty())
        return true;
    return searchKey(ico).contains(needle) || searchKey(name).contains(needle);
}

} // namespace varnok::chooser
