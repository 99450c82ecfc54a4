#pragma once

#include <QCursor>
#include <QIcon>
#include <QPushButton>

#include <optional>

// The program's push button: while the pointer is over an enabled button it
// shows its alternate image and colours its title blue; it can show a
// pointing-hand cursor. Disabling a hovered button brings its normal image
// back (the title keeps its colour until the pointer next enters and leaves).
class HoverButtonView : public QPushButton {
    Q_OBJECT
public:
    explicit HoverButtonView(QWidget *parent = nullptr);
    explicit HoverButtonView(const QString &text, QWidget *parent = nullptr);

    // The picture ":/images/<name>.svg".
    static QIcon imageNamed(const QString &name);

    // The shown image (the button's icon) and the one shown on hover.
    QIcon image() const { return icon(); }
    void setImage(const QIcon &image) { setIcon(image); }
    QIcon alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QIcon &image) { m_alternateImage = image; }

    bool mouseHover() const { return m_mouseHover; }
    void setMouseHover(bool hover) { m_mouseHover = hover; }
    // Shows the pointing hand over the button when true, the arrow otherwise.
    bool needHandCursor() const { return m_needHandCursor; }
    void setNeedHandCursor(bool need);
    // The normal image, kept while the alternate image is shown; null otherwise.
    QIcon imageTmp() const { return m_imageTmp; }
    void setImageTmp(const QIcon &image) { m_imageTmp = image; }
    // The cursor shown over the button, if any.
    std::optional<QCursor> buttonCursor() const { return m_cursor; }
    void setButtonCursor(const std::optional<QCursor> &cursor);

    // What the pointer entering and leaving do (also run by the enter and
    // leave events).
    void mouseEntered();
    void mouseExited();
    // Ends the hover look.
    void clearMouseHoverInfo();
    // Recolours the title from mouseHover: blue on hover, grey otherwise.
    void updateTextColor();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void resetCursorRects();

    bool m_mouseHover = false;
    bool m_needHandCursor = false;
    QIcon m_alternateImage;
    QIcon m_imageTmp;
    std::optional<QCursor> m_cursor;
};
