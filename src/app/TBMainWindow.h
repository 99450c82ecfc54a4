#pragma once

#include <QMainWindow>

class TBMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TBMainWindow(QWidget *parent = nullptr);
};
