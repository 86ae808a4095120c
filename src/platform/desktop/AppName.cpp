// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/AppName.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QCoreApplication>
#include <QString>

namespace vendlore {
namespace {

// Set once at start-up, read on the GUI thread.
QString& StoredName() {
    static QString name;
    return name;
}

// The application object as a screen reader sees it, under the name given here.
class NamedApplication : public QAccessibleApplication {
public:
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? StoredName() : QAccessibleApplication::text(kind);
    }
};

QAccessibleInterface* NamedApplicationFactory(const QString&, QObject* object) {
    return object != nullptr && object == QCoreApplication::instance() ? new NamedApplication
                                                                       : nullptr;
}

}  // namespace

void NameApplication(const QString& displayName) {
    static const bool installed = [] {
        QAccessible::installFactory(NamedApplicationFactory);
        return true;
    }();
    (void)installed;
    StoredName() = displayName;
}

}  // namespace vendlore
