#include "app/TBMainWindow.h"

#include <QLabel>

TBMainWindow::TBMainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tunebox"));
    setCentralWidget(new QLabel(QStringLiteral("Tunebox"), this));
    resize(900, 600);
}
