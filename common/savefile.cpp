/*
 * Wraps Qt's file dialogs so a clerk's open and save dialogs start in a folder the clerk can write
 * to, and builds a file name from two values. Without a parent, each dialog belongs to the active
 * modal window.
 */
#include "common/savefile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace varnok {

namespace {

QWidget *owner(QWidget *parent) {
    return parent ? parent : QApplication::activeModalWidget();
}

} // namespace

QString clerkDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty or missing documents location falls back to the home directory.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString askFileToWrite(QWidget *parent, const QString &title, const QString &filter,
                       const QString &proposed, const QString &defaultSuffix) {
    const QFileInfo start(proposed);
    // Only a proposal with a slash whose directory exists is kept as a path; a bare "zadost.pdf"
    // becomes that name inside clerkDocumentsFolder().
    const QString path = proposed.contains(u'/') && start.dir().exists()
                             ? start.absoluteFilePath()
                             : QDir(clerkDocumentsFolder()).filePath(start.fileName());
    QFileDialog dialog(owner(parent), title, QFileInfo(path).absolutePath(), filter);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(QFileInfo(path).fileName());
    // Cancelling and an empty selection both return an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString askFileToRead(QWidget *parent, const QString &title, const QString &filter) {
    return QFileDialog::getOpenFileName(owner(parent), title, clerkDocumentsFolder(), filter);
}

QString applicationFileName(const QString &ico, const QString &year) {
    QString name = ico + u'_' + year;
    // Each character other than a letter, digit, '-' or '_' becomes '_', so ico "1 2" and year
    // "a.b" give "1_2_a_b".
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_'))
            c = u'_';
    return name;
}

} // namespace varnok
