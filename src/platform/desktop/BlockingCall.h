// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

class QWidget;

namespace vendlore {

class AbortSignal;

// What RunBlocking yields for work that returns nothing.
template <typename T>
using BlockingValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

namespace detail {

// Runs `job` on a worker thread while the calling (GUI) thread waits in a local event loop that
// holds back user input to `window` (see RunBlocking). True when the job completed; false when the
// application quit first, after `abort` (if any) was raised. The worker has finished either way.
bool RunOnWorkerAndWait(const std::function<void()>& job, QWidget* window, AbortSignal* abort);

}  // namespace detail

// Runs `work` on a worker thread and returns its result, while drawing, timers and posted events
// go on. `window` is the window whose handler waits (any widget in it): user input to it and to
// its dialogs is held and delivered afterwards, in order, while other windows take input at once;
// nullptr holds nothing. Returns nothing when the
// application quits during the wait (or already is): `abort` is raised and the worker joined.
// This is the program's only nested event loop; callers re-check (QPointer) what they touch after.
template <typename F>
auto RunBlocking(QWidget* window, F&& work, AbortSignal* abort = nullptr)
    -> std::optional<BlockingValue<std::invoke_result_t<F>>> {
    using Value = std::invoke_result_t<F>;
    std::optional<BlockingValue<Value>> result;
    const bool completed = detail::RunOnWorkerAndWait(
        [&] {
            if constexpr (std::is_void_v<Value>) {
                std::invoke(std::forward<F>(work));
                result.emplace();
            } else {
                result.emplace(std::invoke(std::forward<F>(work)));
            }
        },
        window, abort);
    if (!completed) {
        return std::nullopt;
    }
    return result;
}

}  // namespace vendlore
