#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives the addresses QDesktopServices would hand to the browser or the
// file manager: QDesktopServices::setUrlHandler(scheme, &catcher, "open").
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};
