// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/BackgroundCall.h"

#include <QThreadPool>

namespace vendlore {

// Never destroyed on purpose: the application waits for its global pool when it ends, and a
// listing stuck on an unreachable drive must not hold up the client's exit.
QThreadPool* BackgroundCallPool() {
    static auto* pool = new QThreadPool;
    return pool;
}

void DropBackgroundCall(QObject* call) {
    if (call != nullptr) {
        QObject::disconnect(call, nullptr, nullptr, nullptr);
        call->deleteLater();
    }
}

}  // namespace vendlore
