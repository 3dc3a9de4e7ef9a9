#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>

// A first-in first-out lock for coroutines on one thread: `auto guard = co_await mutex.lock();`.
// Never hold a std::mutex across co_await; hold one of these instead. A free lock is taken at once,
// without suspending. A release hands the lock to the oldest waiter, which runs after the releasing
// code has returned to the resume loop, never nested inside the release: a chain of any length of
// waiters that take and release the lock in turn runs in constant stack depth.
class AsyncMutex {
public:
    class Guard {
    public:
        explicit Guard(AsyncMutex* m) : _m(m) {}
        Guard(Guard&& o) noexcept : _m(std::exchange(o._m, nullptr)) {}
        Guard& operator=(Guard&& o) noexcept
        {
            if (this != &o) {
                release();
                _m = std::exchange(o._m, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release()
        {
            if (_m)
                std::exchange(_m, nullptr)->unlock();
        }

    private:
        AsyncMutex* _m;
    };

    struct LockAwaiter {
        AsyncMutex* m;
        bool await_ready() const noexcept
        {
            if (!m->_locked) {
                m->_locked = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) { m->_waiters.push_back(h); }
        Guard await_resume() const noexcept { return Guard(m); }
    };

    LockAwaiter lock() { return LockAwaiter{this}; }
    bool isLocked() const { return _locked; }

private:
    void unlock()
    {
        if (_waiters.empty()) {
            _locked = false;
            return;
        }
        // Ownership passes straight to the next waiter, so nobody can barge in between.
        auto next = _waiters.front();
        _waiters.pop_front();
        resumeUnnested(next);
    }

    // Resumes `h` now unless a resume loop already runs on this thread further up the stack; then that
    // loop resumes it as soon as the coroutine it is running now suspends or ends.
    static void resumeUnnested(std::coroutine_handle<> h)
    {
        thread_local std::deque<std::coroutine_handle<>> pending;
        thread_local bool resuming = false;
        pending.push_back(h);
        if (resuming)
            return;
        resuming = true;
        while (!pending.empty()) {
            const auto next = pending.front();
            pending.pop_front();
            next.resume();
        }
        resuming = false;
    }

    bool _locked = false;
    std::deque<std::coroutine_handle<>> _waiters;
};
