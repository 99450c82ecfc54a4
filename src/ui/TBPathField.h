#pragma once

#include <QLineEdit>

// A line field for a file system path. While it has no focus and the path is
// wider than the field, it shows the path with its middle elided, so both the
// root and the last folder stay visible; the whole path is its tooltip. With
// the focus it is a plain line field and the path can be edited.
class TBPathField : public QLineEdit {
    Q_OBJECT
public:
    explicit TBPathField(QWidget *parent = nullptr);

    // What the field shows while it has no focus.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
