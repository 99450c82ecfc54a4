#include "ui/TBSheetKeeper.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

TBSheetKeeper::TBSheetKeeper(QDialog *sheet)
    : QObject(sheet), m_sheet(sheet),
      m_window(sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr) {
    if (m_window)
        m_window->installEventFilter(this);
}

void TBSheetKeeper::open(QDialog *sheet) {
    auto *keeper = new TBSheetKeeper(sheet);
    keeper->openWhenShown();
}

void TBSheetKeeper::openWhenShown() {
    // A sheet shown before its window has nothing to stand on: it would come
    // up alone, and the window shown later would cover it.
    if (m_opened || (m_window && !m_window->isVisible()))
        return;
    m_opened = true;
    m_sheet->open();
}

bool TBSheetKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
        case QEvent::WindowActivate:
            // After the event: the window is mapped (and raised) once it has been handled.
            QTimer::singleShot(0, this, [this] {
                if (m_opened)
                    putInFront();
                else
                    openWhenShown();
            });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TBSheetKeeper::putInFront() {
    if (!m_window || !m_sheet->isVisible() || !m_window->isVisible())
        return;
    QWindow *sheetWindow = m_sheet->windowHandle();
    QWindow *parent = m_window->windowHandle();
    if (sheetWindow && parent && sheetWindow->transientParent() != parent) {
        // Shown again, the sheet takes up its place as the window's, and the
        // window is blocked by it once more.
        m_sheet->hide();
        sheetWindow->setTransientParent(parent);
        m_sheet->show();
    }
    m_sheet->raise();
    if (m_window->isActiveWindow())
        m_sheet->activateWindow();
}
