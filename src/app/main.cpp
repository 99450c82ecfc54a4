#include "app/TBMainWindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunebox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tunebox"));
    QApplication::setOrganizationName(QStringLiteral("tunebox"));
    QApplication::setApplicationVersion(QStringLiteral(TB_VERSION));
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");

    TBMainWindow window;
    window.show();
    return app.exec();
}
