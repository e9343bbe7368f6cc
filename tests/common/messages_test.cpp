// The catalogue of the program's messages: every message the guide quotes
// is one of them, values are filled in once and shortened, and the server's
// texts clerks meet most come after a Czech sentence.
#include "common/messages.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <vector>

using namespace varnok;
using msg::Id;

namespace {

QString guide() {
    QFile f(QStringLiteral(VARNOK_SOURCE_DIR "/docs/prirucka.md"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The texts between „ and “, a quote inside a quote kept in it.
QStringList quotesIn(const QString &text) {
    QStringList quotes;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'„') {
            if (depth++ == 0)
                start = i + 1;
        } else if (text.at(i) == u'“' && depth > 0) {
            if (--depth == 0)
                quotes << text.mid(start, i - start);
        }
    }
    return quotes;
}

// What the guide quotes as a message: in the clerk's part every quoted
// sentence (ending in . ! ? or a cut " …"), and anywhere the first column of
// a table headed "Hlášení".
QStringList quotedMessages(const QString &md) {
    QStringList messages;
    const qsizetype clerkStart = md.indexOf(QStringLiteral("\n## Pro referenta"));
    const qsizetype clerkEnd = md.indexOf(QStringLiteral("\n## Pro správce"));
    for (const QString &q : quotesIn(md.mid(clerkStart, clerkEnd - clerkStart)))
        if (q.endsWith(u'.') || q.endsWith(u'!') || q.endsWith(u'?') ||
            q.endsWith(QStringLiteral(" …")))
            messages << q;
    bool inTable = false;
    for (const QString &line : md.split(u'\n')) {
        if (!line.startsWith(u'|')) {
            inTable = false;
            continue;
        }
        const QString first = line.section(u'|', 1, 1).trimmed();
        if (first == QStringLiteral("Hlášení"))
            inTable = true;
        else if (inTable)
            messages << quotesIn(first);
    }
    messages.removeDuplicates();
    return messages;
}

// Where a quote of the guide or a message leaves a value out: "…" in the
// guide, %1, %2, … in the catalogue.
constexpr char16_t kAny = u'\ue000';

QString normalized(QString text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.replace(blanks, QStringLiteral(" "));
}

// Whether some text fits both the quote and the start of `text`, ending
// where a word of `text` ends: each wildcard stands for any text, and the
// two may stand for each other's letters (a value of the message not for
// the end of a sentence).
bool fitsStart(const QString &quote, const QString &text) {
    const qsizetype n = quote.size(), m = text.size();
    std::vector<char> reach(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> char & {
        return reach[size_t(i * (m + 1) + j)];
    };
    at(0, 0) = 1;
    for (qsizetype i = 0; i <= n; ++i)
        for (qsizetype j = 0; j <= m; ++j) {
            if (!at(i, j))
                continue;
            const bool anyQ = i < n && quote.at(i) == kAny, anyT = j < m && text.at(j) == kAny;
            if (anyQ)
                at(i + 1, j) = 1;
            if (anyT)
                at(i, j + 1) = 1;
            if (i < n && j < m) {
                // Values stand between quotation marks, never for them; only
                // the guide's cut at the very end takes the rest whole.
                const bool markT = text.at(j) == u'„' || text.at(j) == u'“';
                if (anyQ && (!markT || i + 1 == n))
                    at(i, j + 1) = 1;
                // A value of the message never takes the end of a sentence.
                const bool sentenceEnd = QStringLiteral(".!?").contains(quote.at(i)) &&
                                         (i + 1 == n || quote.at(i + 1) == u' ');
                const bool markQ = quote.at(i) == u'„' || quote.at(i) == u'“';
                if (anyT && !sentenceEnd && !markQ)
                    at(i + 1, j) = 1;
                if (!anyQ && !anyT && quote.at(i) == text.at(j))
                    at(i + 1, j + 1) = 1;
            }
        }
    for (qsizetype j = 0; j <= m; ++j)
        if (at(n, j) && (j == m || text.at(j) == u' '))
            return true;
    return false;
}

// A quote matches a message when it fits the start of the message or of
// one of its lines, up to the end of a word; a blank matches any white
// space (a line break of the message).
bool quotes(const QString &quote, const QString &message) {
    QString q = normalized(quote.trimmed());
    q.replace(u'…', kAny);
    QString text = message;
    text.replace(QRegularExpression(QStringLiteral("%[1-9]")), QString(kAny));
    for (qsizetype at = 0; at >= 0 && at <= text.size();) {
        const QString rest = normalized(text.mid(at));
        const qsizetype next = text.indexOf(u'\n', at);
        at = next < 0 ? -1 : next + 1;
        if (rest.isEmpty() || q.isEmpty())
            continue;
        if (q.front() != kAny && rest.front() != kAny && q.front() != rest.front())
            continue;
        if (fitsStart(q, rest))
            return true;
    }
    return false;
}

} // namespace

TEST(Messages, AQuoteInsideAQuoteStaysInIt) {
    EXPECT_EQ(quotesIn(QStringLiteral("a „Firma „X“ chybí.“ b „c“")),
              (QStringList{QStringLiteral("Firma „X“ chybí."), QStringLiteral("c")}));
}

TEST(Messages, EveryMessageTheGuideQuotesIsInTheCatalogue) {
    const QString md = guide();
    ASSERT_FALSE(md.isEmpty());
    const QStringList messages = quotedMessages(md);
    ASSERT_GE(messages.size(), 10) << "the guide quotes the program's messages";
    QStringList missing;
    for (const QString &quote : messages) {
        bool found = false;
        for (const msg::Entry &e : msg::catalogue())
            found = found || quotes(quote, QString::fromUtf8(e.text));
        if (!found)
            missing << quote;
    }
    EXPECT_TRUE(missing.isEmpty()) << "quoted in docs/prirucka.md, not in common/messages.cpp:\n"
                                   << missing.join(u'\n').toStdString();
}

TEST(Messages, AQuoteMatchesOnlyAMessageItStarts) {
    struct Case {
        const char *quote;
        const char *message;
        bool matches;
    };
    // clang-format off
    const Case cases[] = {
        {"Není vyplněno datum přiznání kreditu!", "Není vyplněno datum přiznání kreditu!", true},
        {"Vygenerovat větu žádosti pro rok …?", "Vygenerovat větu žádosti pro rok %1?", true},
        {"'…' is not a valid integer value for field '…'", "Do pole „%1“ patří celé číslo.\n'%1' is not a valid integer value for field '%2'", true},
        {"… floating point value …", "'%1' is not a valid floating point value for field '%2'", true},
        {"Čekání bylo zrušeno.", "Čekání bylo zrušeno.\nNic nebylo ztraceno.", true},
        {"Není vyplněno datum!", "Není vyplněno datum přiznání kreditu!", false},
        {"Uloženo.", "Neuloženo.", false},
        {"Firma „…“ chybí.", "Firma „%1“ chybí.", true},
        {"Do pole „…“ patří jen číslo, „…“ jím není.", "Do pole „%1“ patří číslo, „%2“ jím není.", false},
        {"Tohle program neříká.", "System Error.  Code: %1.\n%2", false},
        {"Jsou tu dvě žádosti (id …).", "Jsou tu %1 žádosti (id %2). Sloučte je.", true},
        {"Šablona … chybí. Nic se nevytisklo. …", "Šablona %1 %2. Nic se nevytisklo. Obnovte ji.", true},
        {"Šablona … chybí. Nic se nevytisklo.", "Šablona %1 %2. Nic se netisklo.", false},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(quotes(QString::fromUtf8(c.quote), QString::fromUtf8(c.message)), c.matches)
            << c.quote;
}

TEST(Messages, EachMessageOnceWithAText) {
    QSet<int> ids;
    for (const msg::Entry &e : msg::catalogue()) {
        EXPECT_FALSE(ids.contains(int(e.id))) << e.text;
        ids.insert(int(e.id));
        EXPECT_FALSE(QString::fromUtf8(e.text).isEmpty());
        EXPECT_EQ(msg::text(e.id), QString::fromUtf8(e.text));
    }
}

TEST(Messages, ValuesAreFilledInOnceAndShortened) {
    EXPECT_EQ(msg::format(Id::FieldNotIntegerOriginal, {QStringLiteral("%2"), QStringLiteral("x")}),
              QStringLiteral("'%2' is not a valid integer value for field 'x'"))
        << "a value holding a placeholder stays as typed";
    EXPECT_EQ(msg::shortened(QStringLiteral("1-2")), QStringLiteral("1-2"));
    const QString paste(120000, u'7');
    const QString cut = msg::shortened(paste);
    EXPECT_LE(cut.size(), 60);
    EXPECT_TRUE(cut.endsWith(u'…'));
    EXPECT_TRUE(paste.startsWith(cut.chopped(1)));
    EXPECT_EQ(msg::shortened(QStringLiteral("první řádek\r\ndruhý")),
              QStringLiteral("první řádek…"));
}

TEST(Messages, TheServersCommonTextsComeAfterACzechSentence) {
    struct Case {
        int code;
        const char *serverText;
        const char *lead; // start of the Czech sentence; nullptr: none
    };
    // clang-format off
    const Case cases[] = {
        {2013, "Lost connection to server during query", "Spojení s databázovým serverem se přerušilo"},
        {2006, "Server has gone away", "Spojení s databázovým serverem se přerušilo"},
        {1317, "Query execution was interrupted", "Server příkaz přerušil"},
        {2002, "Can't connect to local server through socket '/run/mysqld/mysqld.sock' (2)", "Databázový server neodpovídá"},
        {2003, "Can't connect to server on '10.0.0.9' (115)", "Databázový server neodpovídá"},
        {1045, "Access denied for user 'varnok'@'localhost' (using password: YES)", "Databázový server odmítl přihlášení"},
        {1064, "You have an error in your SQL syntax", nullptr},
    };
    // clang-format on
    const QString ini = QStringLiteral("/opt/varnok05/varnok05.ini");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString text = msg::serverError(c.code, QString::fromUtf8(c.serverText), ini);
        const QString sql = QStringLiteral("SQL chyba: ") + QString::fromUtf8(c.serverText);
        if (!c.lead) {
            EXPECT_EQ(text, sql);
            continue;
        }
        const QStringList lines = text.split(u'\n');
        ASSERT_EQ(lines.size(), 2) << text.toStdString();
        EXPECT_TRUE(lines.at(0).startsWith(QString::fromUtf8(c.lead))) << text.toStdString();
        EXPECT_EQ(lines.at(1), sql) << "the server's text unchanged, on its own line";
        if (c.code == 2003 || c.code == 1045) {
            EXPECT_TRUE(lines.at(0).contains(ini)) << "names the file to check";
        }
    }
}
