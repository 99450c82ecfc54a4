/*
 * Shows a path shortened in the middle while the field is not being edited, so that its start and
 * its last folder stay readable. Only the painting differs: text() keeps the full path, which the
 * tool tip repeats.
 */
#include "ui/TBPathField.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

TBPathField::TBPathField(QWidget *parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { setToolTip(text); });
}

// Used both to measure and to draw, so the shortened text fits the place it is painted in.
QRect TBPathField::textRect() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit's own inner margin around the text.
    constexpr int horizontalMargin = 2;
    return rect.marginsRemoved(margins).adjusted(horizontalMargin, 0, -horizontalMargin, 0);
}

QString TBPathField::shownText() const {
    if (hasFocus()) {
        return text();
    }
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void TBPathField::paintEvent(QPaintEvent *event) {
    const QString shown = shownText();
    // QLineEdit paints whatever needs no shortening, including the cursor and selection during
    // editing and an empty field's placeholder.
    if (hasFocus() || text().isEmpty() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The frame and background as QLineEdit draws them, then the elided path.
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), int(Qt::AlignVCenter | Qt::AlignLeft), shown);
}
