#pragma once
// Work done in steps: a coroutine that pauses (co_await std::suspend_always)
// where a step ends, so that its caller can give the event loop a turn and
// go on later. Nothing runs until the first next().
#include <coroutine>
#include <exception>
#include <utility>

namespace docfile {

class Steps {
public:
    struct promise_type {
        std::exception_ptr failure;
        Steps get_return_object() { return Steps(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { failure = std::current_exception(); }
    };

    Steps(Steps &&other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Steps &operator=(Steps &&) = delete;
    ~Steps()
    {
        if (m_handle)
            m_handle.destroy();
    }

    // Runs the next step; false once the work is done. A failure in the
    // step is thrown from here, and ends the work.
    bool next()
    {
        if (!m_handle || m_handle.done())
            return false;
        m_handle.resume();
        if (std::exception_ptr failure = std::exchange(m_handle.promise().failure, nullptr))
            std::rethrow_exception(failure);
        return !m_handle.done();
    }

private:
    explicit Steps(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    std::coroutine_handle<promise_type> m_handle;
};

} // namespace docfile
