#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The notification banner at the top of the main window: a coloured message
// that fades in, optionally hides itself after a while, and a delayed
// "connection is slow" message for long requests.
class TBAlertView : public QWidget {
    Q_OBJECT
public:
    explicit TBAlertView(QWidget *parent = nullptr);

    void showAlert(const QString &text, const QColor &color, bool autoHide);
    void hideAlert();

    QString text() const;
    QColor color() const;
    bool isShown() const;
};
