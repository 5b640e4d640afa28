/*
 * Gives script editors their common look: fonts, error colour, help button, icon and bold words.
 * The functions keep no state; they change the widget they are given or return something new.
 */
#include "pane/editor/scripts/ScriptEditorStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int imageSide = 16;
constexpr int minimumEditorWidth = 420;
constexpr int minimumEditorHeight = 160;

} // namespace

void ComVantorel_FerloScriptEditorStyle::styleScriptView(QPlainTextEdit& view)
{
    // One point below the fixed font, but not below the smallest readable size: 10 and 8 points
    // give 9, while 9 and 9 stay at 9. A font sized in pixels reports -1 points, hence the test.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    if (small.pointSizeF() > 0)
        font.setPointSizeF(std::max(small.pointSizeF(), font.pointSizeF() - 1));
    view.setFont(font);
    // The distance is in pixels, so it is measured with the font after its size is set.
    view.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
    view.setMinimumSize(minimumEditorWidth, minimumEditorHeight);
    view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on, as everywhere in the sheet; scripts indent with spaces.
    view.setTabChangesFocus(true);
}

void ComVantorel_FerloScriptEditorStyle::styleErrorText(QLabel& label)
{
    // Starts from the label's own palette to keep its other colours.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x20, 0x20));
    label.setPalette(palette);
}

QToolButton* ComVantorel_FerloScriptEditorStyle::makeHelpButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(QStringLiteral("?"));
    button->setToolTip(tr("Help"));
    // A lone "?" tells a screen reader nothing, hence the separate name.
    button->setAccessibleName(tr("Help on scripts"));
    return button;
}

QIcon ComVantorel_FerloScriptEditorStyle::tokenImage()
{
    QPixmap pixmap(imageSide, imageSide);
    // A new pixmap has undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // With this rule a point is painted when an odd number of shapes enclose it: the disc alone is
    // one and painted, the bar inside it two and left clear, the dot within the bar three and
    // painted again.
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(QRectF(0, 0, imageSide, imageSide));
    path.addRoundedRect(QRectF(3, 6, 10, 4), 1, 1);
    path.addEllipse(QRectF(4, 7, 2, 2));
    painter.fillPath(path, QApplication::palette().color(QPalette::WindowText));
    return QIcon(pixmap);
}

QString ComVantorel_FerloScriptEditorStyle::withBoldWords(const QString& format, const QStringList& words)
{
    // Escaping comes first, or it would turn the bold tags into visible text. Each arg() call
    // fills the lowest marker left, so the first word goes to "%1" and the second to "%2".
    QString text = format.toHtmlEscaped();
    for (const QString& word : words)
        text = text.arg(QStringLiteral("<b>%1</b>").arg(word.toHtmlEscaped()));
    return text;
}
