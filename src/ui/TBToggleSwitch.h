#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch: a rounded track with a sliding knob; the track takes the
// tint colour while the switch is on.
class TBToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBToggleSwitch(QWidget *parent = nullptr);

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint = QColor(0x00, 0x99, 0xDC);
};
