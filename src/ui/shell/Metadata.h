// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMap>
#include <QString>

#include <functional>

class QApplication;
class QIcon;
class QObject;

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

// Hands the emblem, made icon-sized, to `use` once it is decoded (off the GUI thread, one decode
// shared by every caller); nothing when `context` is gone by then.
void DecodeEmblemIcon(QObject* context, std::function<void(const QIcon&)> use);

}  // namespace vendlore
