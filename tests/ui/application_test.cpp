// The application object: errors that escape an event handler end in the
// error box instead of ending the program; Qt's own texts are Czech.
// Its own entry point, since the application object is the one under test.
#include "common/error.h"
#include "tests/support/dialogs.h"
#include "ui/application.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// An object whose events throw, as a handler may.
class Thrower : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User)
            throw Error(QStringLiteral("Nezdařilo se připojení k SQL serveru"));
        if (e->type() == QEvent::User + 1)
            throw Abort();
        return QObject::event(e);
    }
};

} // namespace

TEST(Application, AnErrorLeavingAnEventIsShownAndTheProgramGoesOn) {
    Thrower thrower;
    DialogAnswerer answers({1});
    QEvent failing(QEvent::User);
    QEvent aborting(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&thrower, &failing);
    QCoreApplication::sendEvent(&thrower, &aborting);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Nezdařilo se připojení k SQL serveru")})
        << "the abort is silent";
}

TEST(Application, QtDialogsSpeakCzech) {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
}

// The file dialog's list shows dates by the system locale: Czech, though
// the session (see main) is not.
TEST(Application, QtDialogsShowCzechDates) {
    EXPECT_EQ(QLocale().language(), QLocale::Czech);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zadost.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFileSystemModel model;
    model.setRootPath(dir.path());
    const QModelIndex modified = model.index(path, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.data(modified).toString().isEmpty(); }));
    const QDateTime when = QFileInfo(path).lastModified();
    EXPECT_EQ(model.data(modified).toString(),
              QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(when, QLocale::ShortFormat));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Datum změny"));
}

TEST(Application, WindowsCarryTheProgramIcon) {
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Drawn, not empty: the coin's gold covers the centre.
    const QColor centre = image.pixelColor(20, 20);
    EXPECT_GT(centre.alpha(), 200);
    EXPECT_GT(centre.red(), centre.blue());
    QWidget window;
    EXPECT_FALSE(window.windowIcon().isNull());
}

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A session in another language than Czech.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
