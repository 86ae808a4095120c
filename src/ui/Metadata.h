#pragma once

#include <QMap>
#include <QString>

class QApplication;

namespace vendlore {

// What the application says about itself to the desktop.
struct AppMetadata {
    QString id;
    QString name;
    QString version;
    int build = 0;
    QString iconName;
    bool release = false;
    QMap<QString, QString> custom;
};

const AppMetadata& Metadata();

// Names the application after its metadata, keys its settings by the application identifier
// and gives every window the emblem as icon.
void RegisterMetadata(QApplication& app);

}  // namespace vendlore
