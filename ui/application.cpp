#include "ui/application.h"

#include "ui/appicon.h"
#include "ui/guard.h"
#include "ui/style.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

namespace varnok {

namespace {

// Qt's own dialogs (files, page set-up, printing) show dates, sizes and
// paper by the system locale, which they read from the environment: they
// speak Czech whatever the session's language is. Numbers keep the
// session's settings, as the C library writes them into the exports.
int &useCzechLocale(int &argc) {
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // LC_ALL would override the categories set below.
        for (const char *category : {"LC_CTYPE", "LC_NUMERIC", "LC_MONETARY", "LC_COLLATE"})
            qputenv(category, all);
        qunsetenv("LC_ALL");
    }
    for (const char *category : {"LC_TIME", "LC_MESSAGES", "LC_MEASUREMENT", "LC_PAPER"})
        qputenv(category, "cs_CZ.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    return argc;
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(useCzechLocale(argc), argv) {
    // The C library takes the environment's locale whole or not at all: on
    // a system without the Czech locale installed, the Czech categories
    // above left every category at "C", and X11 then got window titles in
    // the wrong encoding. Each category is taken by itself instead; numbers
    // stay as Qt set them.
    for (int category :
         {LC_CTYPE, LC_COLLATE, LC_MONETARY, LC_TIME, LC_MESSAGES, LC_PAPER, LC_MEASUREMENT})
        std::setlocale(category, "");
    setApplicationName(QStringLiteral("Varnok05"));
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_cs"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    setFont(windowFont());
    setWindowIcon(applicationIcon());
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace varnok
