// SPDX-License-Identifier: GPL-3.0-or-later

// A bare Qt Widgets window of the client's size: the floor the client's start-up is compared to.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>

#include "FirstFrame.h"

int main(int argc, char* argv[]) {
    const std::int64_t applicationCreated = vendlore::bench::MonotonicNs();
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    for (const char* title : {"Welcome", "Settings", "Process"}) {
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(title)}));
    }
    layout->addWidget(tree);
    layout->addWidget(new QLabel(QStringLiteral("Welcome")), 1);
    window.setCentralWidget(central);
    window.resize(640, 360);
    vendlore::bench::ReportFirstFrame(window, applicationCreated);
    window.show();
    return app.exec();
}
