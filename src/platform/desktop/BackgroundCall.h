// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

class QThreadPool;

namespace vendlore {

// The threads of background calls (see BackgroundCall.cpp).
QThreadPool* BackgroundCallPool();

// Runs `work` on a worker and hands its result to `done` on `receiver`'s thread, for a look at
// the disk that a page shows when it comes (a folder's listing, a search). Unlike RunBlocking
// nothing waits and no input is held: the user types on meanwhile. Returns the call, a child of
// `receiver`; DropBackgroundCall, or the receiver's end, drops its answer (the work itself runs
// to its end regardless, so it must touch nothing of the receiver's).
template <typename Work, typename Done>
QObject* RunInBackground(QObject* receiver, Work work, Done done) {
    using Value = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Value>(receiver);
    QObject::connect(watcher, &QFutureWatcher<Value>::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         Value value = watcher->result();
                         watcher->deleteLater();
                         done(std::move(value));
                     });
    watcher->setFuture(QtConcurrent::run(BackgroundCallPool(), std::move(work)));
    return watcher;
}

// Drops the answer of a call from RunInBackground (nullptr: nothing to drop). Safe from within
// the call's own `done`.
void DropBackgroundCall(QObject* call);

}  // namespace vendlore
