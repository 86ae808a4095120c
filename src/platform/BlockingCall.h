#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vendlore {

class AbortSignal;

// What RunBlocking yields for work that returns nothing.
template <typename T>
using BlockingValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

namespace detail {

// Runs `job` on a worker thread while the calling (GUI) thread waits in a local event loop that
// holds user input back. True when the job completed; false when the application quit first,
// after `abort` (if any) was raised. The worker has finished either way.
bool RunOnWorkerAndWait(const std::function<void()>& job, AbortSignal* abort);

}  // namespace detail

// Runs `work` on a worker thread and returns its result, while drawing, timers and posted events
// go on; user input is held and delivered afterwards, in order. Returns nothing when the
// application quits during the wait (or already is): `abort` is raised and the worker joined.
// This is the program's only nested event loop; callers re-check (QPointer) what they touch after.
template <typename F>
auto RunBlocking(F&& work, AbortSignal* abort = nullptr)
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
        abort);
    if (!completed) {
        return std::nullopt;
    }
    return result;
}

}  // namespace vendlore
