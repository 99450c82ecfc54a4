#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Keeps a window-modal sheet in front of the window it belongs to. The sheet
// is opened once that window is on screen, and put back above it whenever the
// window comes back: shown again, or given a new native window. Qt gives the
// window a new one when the first widget that draws through OpenGL joins it
// (the sign-in page does): the new window is mapped above everything, and the
// sheet already open is left under it with no parent, no longer blocking it.
class TBSheetKeeper : public QObject {
    Q_OBJECT
public:
    // Opens sheet (a child of its window, window-modal) now or once the window
    // is shown. The keeper lives as long as the sheet.
    static void open(QDialog *sheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TBSheetKeeper(QDialog *sheet);
    void openWhenShown();
    void putInFront();

    QDialog *m_sheet = nullptr;
    QPointer<QWidget> m_window;
    bool m_opened = false;
};
