/*
 * Gives the application's main window its title and starting size.
 */
#include "ui/MainWindow.h"

namespace vendlore {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vendlore"));
    resize(640, 360);
}

}  // namespace vendlore
