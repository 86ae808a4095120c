/*
 * Declares the main window, a QMainWindow that adds only its constructor.
 */
#pragma once

#include <QMainWindow>

namespace vendlore {

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace vendlore
