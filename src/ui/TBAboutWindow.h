#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;

// Help → About: the version, the libraries Tunebox is built on with their
// licences, and the website (a link opened in the browser).
class TBAboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBAboutWindow(const QUrl &website, QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_text = nullptr;
};
