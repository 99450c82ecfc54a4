/*
 * Swaps a button's icon and title colour as the pointer comes and goes. Entering sets the normal
 * icon aside in m_imageTmp and shows the alternate one; leaving puts it back, so the two work as a
 * pair. Neither touches the icon of a disabled button, which is why changeEvent() restores it when
 * the button is disabled under the pointer.
 */
#include "ui/HoverButtonView.h"

#include "ui/TBColor.h"

#include <QEnterEvent>
#include <QEvent>

HoverButtonView::HoverButtonView(QWidget *parent) : HoverButtonView(QString(), parent) {}

HoverButtonView::HoverButtonView(const QString &text, QWidget *parent) : QPushButton(text, parent) {
    updateTextColor();
    setNeedHandCursor(false);
}

QIcon HoverButtonView::imageNamed(const QString &name) {
    return QIcon(QStringLiteral(":/images/%1.svg").arg(name));
}

void HoverButtonView::setNeedHandCursor(bool need) {
    m_needHandCursor = need;
    setButtonCursor(QCursor(need ? Qt::PointingHandCursor : Qt::ArrowCursor));
}

void HoverButtonView::setButtonCursor(const std::optional<QCursor> &cursor) {
    m_cursor = cursor;
    resetCursorRects();
}

// With no cursor stored, unsetCursor() makes the button use its parent's cursor again.
void HoverButtonView::resetCursorRects() {
    if (m_cursor)
        setCursor(*m_cursor);
    else
        unsetCursor();
}

void HoverButtonView::mouseEntered() {
    // Set before the enabled test, so the flag follows the pointer on a disabled button too.
    m_mouseHover = true;
    if (!isEnabled())
        return;
    // Must be saved before setIcon() replaces it.
    m_imageTmp = icon();
    setIcon(m_alternateImage);
    updateTextColor();
}

void HoverButtonView::mouseExited() {
    clearMouseHoverInfo();
}

void HoverButtonView::clearMouseHoverInfo() {
    m_mouseHover = false;
    if (!isEnabled())
        return;
    setIcon(m_imageTmp);
    m_imageTmp = QIcon();
    updateTextColor();
}

void HoverButtonView::updateTextColor() {
    const QColor color =
        pxColorWithHexValue(m_mouseHover ? QStringLiteral("0099DC") : QStringLiteral("9DABB4"));
    // Only the title's colour changes; font and the other roles are kept.
    QPalette pal = palette();
    // Covers all three groups so the title looks the same in an inactive window or when disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::ButtonText, color);
    setPalette(pal);
}

void HoverButtonView::enterEvent(QEnterEvent *event) {
    QPushButton::enterEvent(event);
    mouseEntered();
}

void HoverButtonView::leaveEvent(QEvent *event) {
    QPushButton::leaveEvent(event);
    mouseExited();
}

// QIcon has no equality operator, so cache keys, which copies share, tell whether the alternate
// image is showing.
void HoverButtonView::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    // Disabled while showing the alternate image: show the normal one again.
    // Hover state, kept image and title colour stay as they are.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && !m_alternateImage.isNull() &&
        icon().cacheKey() == m_alternateImage.cacheKey())
        setIcon(m_imageTmp);
}
