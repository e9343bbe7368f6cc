#include "ui/style.h"

#include "ui/windowstyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace varnok {

QFont windowFont() {
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"),
                                                              QStringLiteral("DejaVu Sans")});
        return true;
    }();
    Q_UNUSED(substituted);
    // The window names the family it gets, so that its fonts are not
    // looked up through the substitution each time.
    static const QString family = [] {
        for (const QString &f : {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                 QStringLiteral("DejaVu Sans")})
            if (QFontDatabase::hasFamily(f))
                return f;
        return QStringLiteral("Tahoma");
    }();
    QFont font(family, 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void applyWindowLook(QWidget *window) {
    // One style for the whole program: installed with the first window.
    if (!qobject_cast<WindowStyle *>(QApplication::style()))
        QApplication::setStyle(new WindowStyle);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, look::kBackground);
    p.setColor(QPalette::WindowText, look::kCaption);
    p.setColor(QPalette::ButtonText, look::kCaption);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x31, 0x6a, 0xc5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    window->setPalette(p);
    window->setFont(windowFont());
    // The window's dialogs take its palette too.
    window->setAttribute(Qt::WA_WindowPropagation);
}

void applyFieldLook(QWidget *field, bool readOnly) {
    if (!readOnly)
        return;
    QPalette p = field->palette();
    p.setColor(QPalette::Base, QColor(0xee, 0xf1, 0xfb));
    p.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    field->setPalette(p);
}

} // namespace varnok
