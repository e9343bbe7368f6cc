// Pictures of the main window for judging its look and for the guide:
// opens the real window on a company and year at its largest size, takes
// each of the four pages and the warning dialog into PNG files; with the
// caption file present also the print preview, the company chooser, the
// question of a save that meets another clerk's save of the same field,
// and the box shown while the server keeps a save waiting for a lock.
// Message boxes that come up on the way (a missing caption file, for
// instance) are answered with button 1 and their text is printed.
//
//   ui_screenshots <output dir> <file prefix> <program dir> <ico> <year>
//
// On a real X server with a window manager (QT_QPA_PLATFORM=xcb) each
// picture is taken from the screen with the window's frame and title bar;
// offscreen, the window's own contents.
//
// The program directory holds nothing; its parent holds varnok05.ini. The
// caption file is read from the current directory, as by the program.
#include "app/configuration.h"
#include "chooser/chooserwindow.h"
#include "printing/preview.h"
#include "records/connection.h"
#include "ui/application.h"
#include "ui/form1.h"
#include "ui/historywindow.h"
#include "ui/messagedialog.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

using namespace varnok;

namespace {

// Lets the window system place, frame and paint what was just shown.
void settle(int ms = 0) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (clock.elapsed() < ms);
}

bool onScreen() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

QPixmap picture(QWidget *w) {
    if (!onScreen())
        return w->grab();
    settle(300);
    const QRect frame = w->frameGeometry();
    return w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool save(QWidget *w, const QString &path) {
    if (!picture(w).save(path)) {
        std::fprintf(stderr, "ui_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr,
                     "usage: ui_screenshots <output dir> <prefix> <program dir> <ico> <year>\n");
        return 2;
    }
    const QString out = args.at(1), prefix = args.at(2);
    const QString programDir = QDir(args.at(3)).absolutePath() + u'/';
    QDir().mkpath(out);
    // The preview's zoom and size as a new user sees them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       programDir + QStringLiteral("settings"));

    // Answers the boxes that come up while the window opens.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [] {
        if (TMessageDialog *d = TMessageDialog::active(); d && d->isVisible()) {
            std::fprintf(stderr, "ui_screenshots: message: %s\n", qPrintable(d->shownText()));
            d->press(1);
        }
    });
    answerer.start(10);

    TForm1 form({args.at(4), args.at(5)}, programDir);
    form.show();
    settle();
    answerer.stop();
    if (onScreen())
        form.move(20, 20);
    // The largest window the user can make shows every page whole.
    form.resize(form.maximumSize());
    settle(200);

    bool ok = true;
    for (int page = 0; page < 4; ++page) {
        form.suiPageControl1->setCurrentIndex(page);
        settle();
        ok &= save(&form, QStringLiteral("%1/%2-page%3.png").arg(out, prefix).arg(page + 1));
    }
    // The start size: the end of the credit page, the notes and the date
    // of granting, scrolled into view.
    form.resize(form.minimumSizeHint().expandedTo(QSize(636, 437)));
    settle(200);
    if (auto *credit = form.findChild<QScrollArea *>(QStringLiteral("JvScrollBox3"))) {
        credit->verticalScrollBar()->setValue(credit->verticalScrollBar()->maximum());
        settle();
        ok &= save(&form, QStringLiteral("%1/%2-page4-end.png").arg(out, prefix));
        credit->verticalScrollBar()->setValue(0);
    }
    form.suiPageControl1->setCurrentIndex(2);
    settle();

    QTimer::singleShot(50, [&] {
        if (TMessageDialog *d = TMessageDialog::active()) {
            settle();
            ok &= save(d, QStringLiteral("%1/%2-pozor.png").arg(out, prefix));
            d->press(2);
        }
    });
    form.pozor->ShowModal();

    if (!QFile::exists(QStringLiteral("texty.txt")))
        return ok ? 0 : 1;

    // The print preview of the open application.
    QTimer::singleShot(50, [&] {
        auto *preview = qobject_cast<printing::PreviewWindow *>(QApplication::activeModalWidget());
        if (!preview) {
            std::fprintf(stderr, "ui_screenshots: no preview\n");
            ok = false;
            return;
        }
        preview->resize(900, 700);
        preview->zoomPageWidth();
        settle();
        ok &= save(preview, QStringLiteral("%1/%2-preview.png").arg(out, prefix));
        preview->accept();
    });
    form.suiButton2Click();

    // The company chooser on the same database, a filter typed and a
    // company's years unfolded.
    ZConnection connection;
    readConnectionSettings(programDir + QStringLiteral("../varnok05.ini"), connection);
    chooser::openSession(connection);
    {
        chooser::ChooserWindow chooserWindow([&] { return chooser::loadCompanies(connection); },
                                             chooser::Launcher(programDir));
        chooserWindow.resize(960, 360);
        chooserWindow.show();
        if (onScreen())
            chooserWindow.move(20, 20);
        settle();
        ok &= save(&chooserWindow, QStringLiteral("%1/%2-chooser.png").arg(out, prefix));
        chooserWindow.filterEdit()->setText(QStringLiteral("zdar"));
        if (QTreeWidgetItem *item = chooserWindow.list()->currentItem())
            item->setExpanded(true);
        settle();
        ok &= save(&chooserWindow, QStringLiteral("%1/%2-chooser-filter.png").arg(out, prefix));
    }

    // Another clerk (a second session) saves the area of the first crop
    // while this window changes it too: the save asks.
    const QString row =
        QStringLiteral(" where ico = \"%1\" and rok = %2").arg(args.at(4), args.at(5));
    ZQuery &q = *form.ZQuery1;
    connection.run(QStringLiteral("update zadost_kredit set prod01_hekt = prod01_hekt + 7") + row);
    connection.run(QStringLiteral("commit"));
    q.edit();
    q.fieldByName(QStringLiteral("prod01_hekt"))
        .setAsInteger(q.fieldByName(QStringLiteral("prod01_hekt")).asInteger() + 5);
    bool conflictShown = false;
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        TMessageDialog *d = TMessageDialog::active();
        if (!d || !d->isVisible())
            return;
        std::fprintf(stderr, "ui_screenshots: message: %s\n", qPrintable(d->shownText()));
        if (!conflictShown && d->shownText().startsWith(QStringLiteral("Jiný uživatel"))) {
            conflictShown = true;
            answers.stop();
            ok &= save(d, QStringLiteral("%1/%2-conflict.png").arg(out, prefix));
            answers.start();
        }
        // "převzít" and "neukládat"; a box with one button has only OK.
        d->press(d->button(2) && d->button(2)->isVisible() ? 2 : 1);
    });
    answers.start(50);
    try {
        form.suiButton3Click();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ui_screenshots: save: %s\n", e.what());
    }
    answers.stop();
    if (!conflictShown) {
        std::fprintf(stderr, "ui_screenshots: no conflict question\n");
        ok = false;
    }

    // The application's change history after these saves, computed figures
    // shown too.
    bool historyShown = false;
    QTimer historyWatch;
    QObject::connect(&historyWatch, &QTimer::timeout, [&] {
        auto *w = qobject_cast<HistoryWindow *>(QApplication::activeModalWidget());
        if (!w || historyShown)
            return;
        historyShown = true;
        historyWatch.stop();
        w->computedShown()->setChecked(true);
        w->resize(1000, 420);
        if (onScreen())
            w->move(20, 20);
        settle(300);
        ok &= save(w, QStringLiteral("%1/%2-historie.png").arg(out, prefix));
        w->reject();
    });
    historyWatch.start(50);
    try {
        form.historieZadosti(QString());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ui_screenshots: history: %s\n", e.what());
    }
    historyWatch.stop();
    if (!historyShown) {
        std::fprintf(stderr, "ui_screenshots: no history window\n");
        ok = false;
    }

    // A lock holder keeps the next save waiting: the wait box comes up and
    // its "Zrušit" ends the wait.
    connection.run(QStringLiteral("start transaction"));
    connection.run(QStringLiteral("select * from zadost_kredit") + row +
                   QStringLiteral(" for update"));
    q.edit();
    q.fieldByName(QStringLiteral("zavazky"))
        .setAsInteger(q.fieldByName(QStringLiteral("zavazky")).asInteger() + 1);
    bool waitShown = false;
    QTimer waitWatch;
    QObject::connect(&waitWatch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("cekam") || !w->isVisible() || waitShown)
                continue;
            waitShown = true;
            waitWatch.stop();
            ok &= save(w, QStringLiteral("%1/%2-wait.png").arg(out, prefix));
            static_cast<TMessageDialog *>(w)->press(1);
        }
    });
    waitWatch.start(50);
    try {
        form.suiButton3Click();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ui_screenshots: save: %s\n", e.what());
    }
    waitWatch.stop();
    connection.run(QStringLiteral("rollback"));
    if (!waitShown) {
        std::fprintf(stderr, "ui_screenshots: no wait box\n");
        ok = false;
    }
    // The edits stay unsaved; the window goes without asking.
    q.close();
    return ok ? 0 : 1;
}
