// The real window on the demo company of the test server (run with the
// environment of ./test.sh and a DISPLAY, e.g. Xvfb; bench/perf_report.sh
// does both):
//
//   window_bench                 a field exit until the window is idle
//                                again, repaint included
//   window_bench --first-print   the first print of the run: from the click
//                                on "tisk" to the preview, zadost.pdf written
//                                before it opens; one figure a process
//
// The print button loads the print module as in the program.
#include "app/state.h"
#include "tests/support/testdb.h"
#include "ui/application.h"
#include "ui/dbedit.h"
#include "ui/form1.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace varnok;

namespace {

const QString kDemoCompany = QStringLiteral("46345701");

// A program directory of its own: the caption file as the current
// directory's, the template beside the program, the configuration above.
struct Window {
    Window() {
        const QString bin = dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(bin);
        for (const char *file : {"texty.txt", "zadost.fr3"})
            QFile::copy(QStringLiteral(VARNOK_SOURCE_DIR "/resources/") + QString::fromLatin1(file),
                        bin + QString::fromLatin1(file));
        QDir::setCurrent(bin);
        const test::ServerSettings &s = db.server();
        QFile ini(dir.path() + QStringLiteral("/varnok05.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[LogOn]\r\nIP=%1\r\nPassword=%2\r\nUser=%3\r\nSQLport=%4\r\n"
                                 "Database=%5\r\n")
                      .arg(s.host, s.password, s.user)
                      .arg(s.port)
                      .arg(db.name())
                      .toLatin1());
        ini.close();
        form = std::make_unique<TForm1>(QStringList{kDemoCompany}, bin);
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get()))
            std::fprintf(stderr, "window_bench: the window was not exposed\n");
        settle();
    }
    ~Window() { form.reset(); }

    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    TDBEdit *field(const QString &column) const {
        for (TDBEdit *e : form->findChildren<TDBEdit *>())
            if (e->dataField() == column)
                return e;
        return nullptr;
    }

    test::TestDatabase db{true};
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};

// An area on the production page changed and left with Enter (which moves
// on like Tab): the value is stored, the row, the five totals and the
// credit summary are recomputed and every changed field repaints.
void BM_FieldExitToIdle(benchmark::State &state) {
    Window w;
    w.form->findChild<QTabWidget *>(QStringLiteral("suiPageControl1"))->setCurrentIndex(2);
    Window::settle();
    TDBEdit *area = w.field(QStringLiteral("prod07_hekt"));
    if (!area) {
        state.SkipWithError("no prod07_hekt field");
        return;
    }
    int value = 100;
    for (auto _ : state) {
        area->setFocus();
        area->setText(QString::number(++value % 1000 + 1));
        Window::settle();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(area, Qt::Key_Return);
        Window::settle();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_FieldExitToIdle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// Milliseconds from the click to the preview, or -1.
double firstPrint() {
    Window w;
    const QString pdf = w.form->programDir() + QStringLiteral("zadost.pdf");
    QElapsedTimer t;
    double ms = -1;
    // The preview opens right after the file is written; it is closed at
    // once.
    struct PreviewShown : QObject {
        std::function<void(QDialog *)> shown;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Show)
                if (auto *d = qobject_cast<QDialog *>(o); d && d->parent())
                    shown(d);
            return false;
        }
    } filter;
    filter.shown = [&](QDialog *d) {
        if (ms < 0 && QFileInfo::exists(pdf))
            ms = double(t.nsecsElapsed()) / 1e6;
        QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    };
    qApp->installEventFilter(&filter);
    t.start();
    QTest::mouseClick(w.form->suiButton2, Qt::LeftButton);
    qApp->removeEventFilter(&filter);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    if (!test::ServerSettings::fromEnvironment().available()) {
        std::fprintf(stderr, "window_bench needs the test server (VARNOK05_TEST_PORT)\n");
        return 1;
    }
    if (app.arguments().contains(QStringLiteral("--first-print"))) {
        const double ms = firstPrint();
        std::printf("first_print_ms %.2f\n", ms);
        return ms < 0 ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
