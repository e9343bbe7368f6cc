#include "common/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace varnok::cp1250 {

namespace {

constexpr const char *kName = "windows-1250";

// Opening a converter costs more than converting a field's text: one of
// each per thread, put back to its initial state before every use.
QStringDecoder &decoder() {
    thread_local QStringDecoder d(kName);
    d.resetState();
    return d;
}

QStringEncoder &encoder() {
    thread_local QStringEncoder e(kName);
    e.resetState();
    return e;
}

} // namespace

QString decode(const QByteArray &bytes) {
    QStringDecoder &d = decoder();
    if (!d.isValid())
        return QString::fromLatin1(bytes);
    return d.decode(bytes);
}

bool encode(const QString &text, QByteArray *out, QChar *refused) {
    QByteArray bytes = encoder().encode(text);
    // The converter substitutes what it cannot map; a round trip reveals it.
    const QString back = decode(bytes);
    if (back != text) {
        const qsizetype n = qMin(back.size(), text.size());
        qsizetype i = 0;
        while (i < n && back.at(i) == text.at(i))
            ++i;
        if (refused)
            *refused = i < text.size() ? text.at(i) : QChar();
        return false;
    }
    if (out)
        *out = std::move(bytes);
    return true;
}

QByteArray encodeLossy(const QString &text) {
    return encoder().encode(text);
}

} // namespace varnok::cp1250
