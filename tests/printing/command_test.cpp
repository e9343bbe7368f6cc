// The print command without a database row: program directory, caption
// file in the current directory, the report variables, print and design
// mode, and what the user sees when something fails.
#include "app/state.h"
#include "common/codepage.h"
#include "common/error.h"
#include "printing/engineerror.h"
#include "printing/preview.h"
#include "printing/printcommand.h"
#include "printing/waitcursor.h"
#include "tests/designer/whenmodal.h"
#include "tests/printing/previewcloser.h"
#include "tests/support/clerkhome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::printing;
using varnok::report::Report;
using varnok::test::PreviewCloser;
using varnok::test::whenModal;

namespace {

// ASSERT_TRUE in a void helper returns only from the helper; the file is closed when f goes out of
// scope.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An empty array stands both for an empty file and for one that cannot be opened.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// pdftotext writes the text to standard output ("-"); after at most 60 seconds, whatever it
// printed is returned.
QString pdfText(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One text object lists the caption variables, a txt_05 that the template sets itself, and the two
// years; there is no txt_04.
const char *kTemplate = R"(<varnokReport>
  <variables><variable name="txt_05" value="'from the template'"/></variables>
  <page><text x="0" y="0" w="190" h="40">[txt_01]/[txt_02]/[txt_03]/[txt_05]/[rok1]/[rok2]</text></page>
</varnokReport>)";

class PrintCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // programDir ends with a slash because the paths below are joined to it by plain
        // concatenation.
        programDir = dir.filePath(QStringLiteral("bin")) + u'/';
        captionDir = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(programDir);
        QDir().mkpath(captionDir);
        // The current directory is process-wide, so TearDown puts it back.
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(captionDir); // the caption file is read from here
        // Three caption lines of number, Czech text and German text; O'Brien checks that an
        // apostrophe survives inside the quoted variable value.
        writeCaptions({"1;Název;Firmenname", "2;Ulice;Straße", "3;O'Brien;Kreditgewährung"});
        writeFile(programDir + QStringLiteral("zadost.fr3"), kTemplate);
        // With CurrentYear 2013 the report gets rok1 2012 and rok2 2013.
        st.CurrentYear = QStringLiteral("2013");
        st.PrintLanguage = QStringLiteral("cj");
        // Counts the questions about unsaved changes and answers each with 2.
        request.askUnsaved = [this] {
            ++asked;
            return 2;
        };
        request.programDir = programDir;
        request.state = &st;
    }
    void TearDown() override { QDir::setCurrent(oldCurrent); }

    // Lines end in CRLF and are encoded to cp1250, lossily for any character it lacks.
    void writeCaptions(const std::vector<const char *> &lines) {
        QString text;
        for (const char *l : lines)
            text += QString::fromUtf8(l) + QStringLiteral("\r\n");
        writeFile(captionDir + QStringLiteral("/texty.txt"), cp1250::encodeLossy(text));
    }
    QString pdfPath() const { return programDir + QStringLiteral("zadost.pdf"); }

    // Declared first, so the directory is destroyed last, after every member that uses its paths.
    QTemporaryDir dir;
    QString programDir, captionDir, oldCurrent;
    AppState st;
    PrintRequest request;
    int asked = 0;
    // Installed before the command, which would otherwise bring its own
    // error box.
    QStringList errors;
    report::ScopedEngineErrorHandler capture{[this](const QString &m) { errors << m; }};
    QObject window;
    // Declared after capture and window, so the command is built after both and destroyed before
    // them; window becomes its parent, as OneCommandPerWindow checks.
    PrintCommand command{&window};
};

} // namespace

TEST_F(PrintCommandTest, PrintsPdfAndPreview) {
    PreviewCloser closer;
    command.run(request);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(asked, 0); // no row, nothing unsaved
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(closer.pages, 1);
    EXPECT_FALSE(closer.cursorWhileShown); // the preview runs under the normal cursor
    EXPECT_TRUE(QFileInfo(programDir + QStringLiteral("pdf")).isDir());
    EXPECT_EQ(pdfText(pdfPath()).trimmed(),
              QStringLiteral("Název/Ulice/O'Brien/from the template/2012/2013"));
    // The export holds the full path; the report its file name.
    EXPECT_EQ(command.dopdf().FileName, pdfPath());
    EXPECT_EQ(command.frxReport1().fileName(), programDir + QStringLiteral("zadost.fr3"));
    EXPECT_EQ(st.PrintLanguage, QStringLiteral("cj"));
    // Every wait cursor is released and no override cursor stays set.
    EXPECT_EQ(WaitCursor::count(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The pdf directory is created but holds nothing.
    EXPECT_TRUE(QDir(programDir + QStringLiteral("pdf")).isEmpty());
}

TEST_F(PrintCommandTest, GermanWhenTickedAndCzechAfterwards) {
    PreviewCloser closer;
    // The German box selects field 2 for this print only; PrintLanguage is back to "cj"
    // afterwards.
    request.german = true;
    command.run(request);
    EXPECT_EQ(pdfText(pdfPath()).trimmed(),
              QStringLiteral("Firmenname/Straße/Kreditgewährung/from the template/2012/2013"));
    EXPECT_EQ(st.PrintLanguage, QStringLiteral("cj"));
    // Every print while the box stays ticked is German.
    command.run(request);
    EXPECT_EQ(command.frxReport1().variable(QStringLiteral("txt_01")),
              QStringLiteral("'Firmenname'"));
}

TEST(CaptionVariables, NamesAndFields) {
    struct {
        int lines;
        const char16_t *lastName;
        const char16_t *lastValue;
    } cases[] = {
        {9, u"txt_09", u"'cz9'"},     {10, u"txt_10", u"'cz10'"},   {99, u"txt_99", u"'cz99'"},
        {100, u"txt_00", u"'cz100'"}, {101, u"txt_01", u"'cz101'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 1; i <= c.lines; ++i)
            lines << QStringLiteral("%1;cz%1;de%1").arg(i);
        Report report;
        setCaptionVariables(report, lines, QStringLiteral("cj"));
        const auto &vars = report.templ().variables;
        ASSERT_FALSE(vars.empty());
        // From line 100 on a line replaces the variable of the line 100
        // before it, which keeps its place.
        EXPECT_EQ(vars.back().name,
                  c.lines >= 100 ? QStringLiteral("txt_00") : QString::fromUtf16(c.lastName));
        // With 101 lines, txt_01 holds 'cz101', the later line's value, while it stays first in
        // the list.
        EXPECT_EQ(report.variable(QString::fromUtf16(c.lastName)), QString::fromUtf16(c.lastValue));
        // There are at most 100 variables, one per two-digit name.
        EXPECT_EQ(vars.size(), size_t(qMin(c.lines, 100)));
        EXPECT_EQ(vars.front().name, QStringLiteral("txt_01"));
    }
    Report report;
    // An empty list gives no variables at all.
    setCaptionVariables(report, {}, QStringLiteral("cj"));
    EXPECT_TRUE(report.templ().variables.empty());

    // Field 1 for exactly "cj", field 2 for anything else; a missing field
    // gives two quotes.
    const QStringList lines = {QStringLiteral("1;a;b;c"), QStringLiteral("2;only czech"),
                               QStringLiteral("3"), QString(), QStringLiteral("5;;german")};
    // The fourth line is empty and the third has only its number, so both give '' in either
    // language; "CJ" is not exactly "cj", so it reads the German field.
    struct {
        const char16_t *language;
        std::vector<const char16_t *> values;
    } languages[] = {
        {u"cj", {u"'a'", u"'only czech'", u"''", u"''", u"''"}},
        {u"nj", {u"'b'", u"''", u"''", u"''", u"'german'"}},
        {u"CJ", {u"'b'", u"''", u"''", u"''", u"'german'"}},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(QString::fromUtf16(l.language).toStdString());
        Report r;
        setCaptionVariables(r, lines, QString::fromUtf16(l.language));
        // i from 0 to 4 checks txt_01 to txt_05, one per line.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(r.variable(QStringLiteral("txt_0%1").arg(i + 1)),
                      QString::fromUtf16(l.values[size_t(i)]));
    }
}

// With an empty caption file only rok1 and rok2 are set, so the two years still print and the
// report holds exactly 2 variables.
TEST_F(PrintCommandTest, EmptyCaptionFileStillSetsTheYears) {
    PreviewCloser closer;
    writeFile(captionDir + QStringLiteral("/texty.txt"), QByteArray());
    writeFile(programDir + QStringLiteral("zadost.fr3"),
              "<varnokReport><page><text x='0' y='0' w='100' "
              "h='10'>[rok1]-[rok2]</text></page></varnokReport>");
    command.run(request);
    EXPECT_EQ(pdfText(pdfPath()).trimmed(), QStringLiteral("2012-2013"));
    EXPECT_EQ(command.frxReport1().templ().variables.size(), 2u);
}

TEST_F(PrintCommandTest, YearThatIsNotANumber) {
    PreviewCloser closer;
    // A year that does not convert to an integer stops the print, but only after the captions are
    // set.
    st.CurrentYear = QStringLiteral("20x3");
    request.german = true;
    try {
        command.run(request);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        // The Czech explanation comes first, and the conversion's own text follows after the
        // newline.
        EXPECT_EQ(e.message(), QStringLiteral("Rok „20x3“ není celé číslo. Zadejte rok čtyřmi "
                                              "číslicemi (např. 2017).\n'20x3' is not a valid "
                                              "integer value"));
    }
    // The captions were set, the language is back, nothing was printed.
    EXPECT_EQ(command.frxReport1().variable(QStringLiteral("txt_01")),
              QStringLiteral("'Firmenname'"));
    EXPECT_EQ(st.PrintLanguage, QStringLiteral("cj"));
    EXPECT_EQ(closer.shown, 0);
    EXPECT_FALSE(QFile::exists(pdfPath()));
    // The next click works again.
    st.CurrentYear = QStringLiteral("2013");
    command.run(request);
    EXPECT_EQ(closer.shown, 1);
}

// The caption file of the current directory first; without one there the
// program's own (a start from another directory); without either the
// error names the program's file.
TEST_F(PrintCommandTest, CaptionFileFromTheCurrentOrTheProgramDirectory) {
    // The program's caption file differs from the one in the current directory, so the variable
    // shows which file was read.
    writeFile(programDir + QStringLiteral("texty.txt"),
              "1;Z programu;Vom Programm\r\n2;x;y\r\n3;x;y\r\n");
    {
        PreviewCloser closer;
        command.run(request);
        EXPECT_EQ(closer.shown, 1);
    }
    // The current directory wins while its texty.txt exists.
    EXPECT_EQ(command.frxReport1().variable(QStringLiteral("txt_01")), QStringLiteral("'Název'"));

    QFile::remove(captionDir + QStringLiteral("/texty.txt"));
    {
        PreviewCloser closer;
        command.run(request);
        EXPECT_EQ(closer.shown, 1);
    }
    EXPECT_EQ(command.frxReport1().variable(QStringLiteral("txt_01")),
              QStringLiteral("'Z programu'"));

    // With neither file the run throws an error naming the program's file in native separators,
    // and it resets the language even though German was ticked.
    QFile::remove(programDir + QStringLiteral("texty.txt"));
    st.PrintLanguage = QStringLiteral("cj");
    request.german = true;
    PreviewCloser closer;
    try {
        command.run(request);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(
            QDir::toNativeSeparators(programDir + QStringLiteral("texty.txt"))))
            << e.what();
    }
    EXPECT_EQ(st.PrintLanguage, QStringLiteral("cj"));
    // The wait cursor is released on this error path too.
    EXPECT_EQ(WaitCursor::count(), 0);
    EXPECT_EQ(closer.shown, 0);
}

// A print without a usable template stops with a Czech message and
// leaves the last zadost.pdf alone; the designer still starts on an empty
// report when the template is missing.
TEST_F(PrintCommandTest, MissingEmptyOrUnreadableTemplateStopsThePrint) {
    struct Case {
        const char *what;
        std::function<void(const QString &)> spoil;
        const char *reason;
    };
    // Each case spoils the template in its own way; reason is the Czech wording the message must
    // use for it.
    const std::vector<Case> cases{
        {"missing", [](const QString &path) { QFile::remove(path); }, "chybí"},
        {"empty", [](const QString &path) { writeFile(path, QByteArray()); }, "je prázdná"},
        // A directory in its place cannot be read, even by root.
        {"unreadable",
         [](const QString &path) {
             QFile::remove(path);
             QDir().mkpath(path);
         },
         "nejde přečíst"},
    };
    const QString path = programDir + QStringLiteral("zadost.fr3");
    for (const Case &c : cases) {
        PreviewCloser closer;
        // Removes the directory that the previous unreadable case left at the template's path.
        QDir(path).removeRecursively();
        // A known zadost.pdf proves that the failed print does not touch it.
        writeFile(pdfPath(), "the last print");
        c.spoil(path);
        try {
            command.run(request);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error &e) {
            // The message names the template in native separators and the reason, then says
            // nothing was printed and zadost.pdf is unchanged.
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Šablona tiskové sestavy %1 %2. Žádost se nevytiskla a soubor "
                               "zadost.pdf zůstal beze změny.")
                    .arg(QDir::toNativeSeparators(path), QString::fromUtf8(c.reason))))
                << c.what << ": " << e.what();
            // It also points to the package's dpkg-reconfigure command.
            EXPECT_TRUE(e.message().contains(QStringLiteral("dpkg-reconfigure varnok05")))
                << c.what;
        }
        EXPECT_EQ(readFile(pdfPath()), QByteArray("the last print")) << c.what;
        EXPECT_EQ(closer.shown, 0) << c.what;
        EXPECT_EQ(WaitCursor::count(), 0) << c.what;
        EXPECT_EQ(st.PrintLanguage, QStringLiteral("cj")) << c.what;
    }

    // The last case left a directory; removing it makes the template missing for the design run.
    QDir(path).removeRecursively();
    int designs = 0;
    // The designer gets an empty report still named after the missing template, and zadost.pdf
    // stays as it was.
    command.setDesigner([&](Report &report, const DesignerSettings &, QWidget *) {
        ++designs;
        EXPECT_TRUE(report.templ().pages.empty());
        EXPECT_EQ(report.fileName(), path);
    });
    st.DesignRequested = true;
    command.run(request);
    EXPECT_EQ(designs, 1);
    EXPECT_EQ(readFile(pdfPath()), QByteArray("the last print"));
}

TEST_F(PrintCommandTest, TemplateThatIsNotATemplate) {
    PreviewCloser closer;
    // Text that is not in the varnokReport format makes run throw before any preview or export.
    writeFile(programDir + QStringLiteral("zadost.fr3"), "object frxReport1: TfrxReport\nend\n");
    EXPECT_THROW(command.run(request), Error);
    EXPECT_EQ(closer.shown, 0);
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

TEST_F(PrintCommandTest, FailedPreparationShowsTheEngineError) {
    PreviewCloser closer;
    writeFile(programDir + QStringLiteral("zadost.fr3"),
              "<varnokReport><page><text name='Memo7' x='0' y='0' w='100' "
              "h='10'>[nic]</text></page></varnokReport>");
    // An unknown name in a text object does not throw. It reaches the engine error handler as one
    // message naming the object and page, and nothing is shown or written.
    command.run(request);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(
        errors[0].startsWith(QStringLiteral("Objekt „Memo7“ (strana 1): Neznámý název „nic“")))
        << errors[0].toStdString();
    EXPECT_EQ(closer.shown, 0);
    EXPECT_FALSE(QFile::exists(pdfPath()));
    EXPECT_EQ(WaitCursor::count(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PrintCommandTest, PdfThatCannotBeReplacedStillShowsThePreview) {
    PreviewCloser closer;
    // A directory in the way of zadost.pdf: the replacing rename fails even
    // for root, as it does for a file a viewer holds open.
    QDir().mkpath(pdfPath() + QStringLiteral("/held"));
    command.run(request);
    // The failed write goes to the engine error handler, yet the preview still appears.
    ASSERT_EQ(errors.size(), 1);
    // The Czech message comes first, then Qt's own file error after the newline.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Soubor %1 nelze zapsat").arg(pdfPath())))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\nCannot create file \"%1\". ").arg(pdfPath())))
        << errors[0].toStdString();
    EXPECT_EQ(closer.shown, 1);
    EXPECT_TRUE(QFileInfo(pdfPath() + QStringLiteral("/held")).isDir());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(programDir).entryList(QDir::Files), QStringList{QStringLiteral("zadost.fr3")});
}

TEST_F(PrintCommandTest, EarlierPdfIsReplacedAndPdfDirectoryLeftAlone) {
    PreviewCloser closer;
    // An older zadost.pdf and a file inside pdf/ check that the print replaces only zadost.pdf.
    writeFile(pdfPath(), "old");
    QDir().mkpath(programDir + QStringLiteral("pdf"));
    writeFile(programDir + QStringLiteral("pdf/keep.txt"), "keep");
    command.run(request);
    // The replaced file is a PDF, starting with the %PDF- header.
    EXPECT_TRUE(readFile(pdfPath()).startsWith("%PDF-"));
    EXPECT_EQ(readFile(programDir + QStringLiteral("pdf/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(QDir(programDir + QStringLiteral("pdf")).entryList(QDir::Files),
              QStringList{QStringLiteral("keep.txt")});
}

TEST_F(PrintCommandTest, DesignModeOnceAfterTheHotKey) {
    PreviewCloser closer;
    int designs = 0;
    command.setDesigner([&](Report &report, const DesignerSettings &settings, QWidget *) {
        ++designs;
        // The designer sees the template as loaded with the variables set.
        EXPECT_EQ(report.templ().pages.size(), 1u);
        EXPECT_EQ(report.variable(QStringLiteral("txt_01")), QStringLiteral("'Název'"));
        EXPECT_EQ(report.variable(QStringLiteral("rok2")), QStringLiteral("'2013'"));
        EXPECT_EQ(report.fileName(), programDir + QStringLiteral("zadost.fr3"));
        // Saving, opening, templates and the engine's temporary files all use the program
        // directory.
        EXPECT_EQ(settings.SaveDir, programDir);
        EXPECT_EQ(settings.OpenDir, programDir);
        EXPECT_EQ(settings.TemplateDir, programDir);
        EXPECT_EQ(report.engineOptions().tempDir, programDir);
    });
    // DesignRequested, as the hot key leaves it, sends the run to the designer instead of
    // printing.
    st.DesignRequested = true;
    command.run(request);
    EXPECT_EQ(designs, 1);
    // The request is consumed: the flag is reset, the report's template is cleared, and nothing is
    // printed, previewed or created, not even the pdf directory.
    EXPECT_FALSE(st.DesignRequested);
    EXPECT_TRUE(command.frxReport1().templ().isEmpty());
    EXPECT_EQ(closer.shown, 0);
    EXPECT_FALSE(QFile::exists(pdfPath()));
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("pdf")));
    // The next use prints.
    command.run(request);
    EXPECT_EQ(designs, 1);
    EXPECT_EQ(closer.shown, 1);
}

TEST_F(PrintCommandTest, ClickWhilePrintingIsIgnored) {
    PreviewCloser closer;
    // A second run started while the preview is open returns without showing another preview.
    closer.whileShown = [this] { command.run(request); };
    command.run(request);
    EXPECT_EQ(closer.shown, 1);
}

TEST_F(PrintCommandTest, OneCommandPerWindow) {
    QObject other;
    // of() keeps one command per object: the second call returns the same one, parented to that
    // object, and the fixture's command is found for its window.
    PrintCommand &a = PrintCommand::of(&other);
    EXPECT_EQ(&PrintCommand::of(&other), &a);
    EXPECT_EQ(a.parent(), &other);
    EXPECT_EQ(&PrintCommand::of(&window), &command);
}

// From the preview the PDF goes where the clerk chooses: the dialog starts
// in the documents folder proposing ICO_rok.pdf; zadost.pdf stays the
// print's.
TEST_F(PrintCommandTest, PreviewPdfExportAsksForTheFileInTheDocumentsFolder) {
    // The documents folder comes from a clerk home inside the temporary directory.
    const test::ClerkHome home(dir.path());
    const QString documents = home.documents();
    st.CurrentIco = QStringLiteral("46345701");
    QString startDir, proposed;
    QByteArray printed;
    PreviewCloser closer;
    closer.whileShown = [&] {
        // zadost.pdf is read while the preview is open, to compare it with the file after the
        // export.
        printed = readFile(pdfPath());
        auto *preview = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        QAction *pdf = nullptr;
        // The PDF export is found among the preview's export actions by its description text.
        for (QAction *a : preview->exportMenu()->actions())
            if (a->text() == command.dopdf().description())
                pdf = a;
        ASSERT_TRUE(pdf);
        // The export runs twice: the first file dialog is rejected and the second accepted;
        // whenModal handles the next QFileDialog in each round.
        for (bool accept : {false, true}) {
            whenModal<QFileDialog>([&](QFileDialog &d) {
                startDir = d.directory().absolutePath();
                proposed = d.selectedFiles().value(0);
                if (accept)
                    static_cast<QDialog &>(d).accept();
                else
                    d.reject();
            });
            pdf->trigger();
        }
    };
    command.run(request);
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(startDir, documents);
    // The proposed name is the company number and year, 46345701_2013.pdf, in the documents
    // folder.
    EXPECT_EQ(proposed, documents + QStringLiteral("/46345701_2013.pdf"));
    EXPECT_TRUE(readFile(documents + QStringLiteral("/46345701_2013.pdf")).startsWith("%PDF-"));
    // Only one file is there, because the rejected dialog wrote nothing.
    EXPECT_EQ(QDir(documents).entryList(QDir::Files),
              QStringList{QStringLiteral("46345701_2013.pdf")});
    EXPECT_TRUE(printed.startsWith("%PDF-"));
    EXPECT_EQ(readFile(pdfPath()), printed) << "zadost.pdf is what tisk wrote";
    // The print's own export still does not ask for a file name after the preview's export has
    // asked.
    EXPECT_FALSE(command.dopdf().AskFileName);
}
