// The coroutine faults of Debian 12's GCC (12.2) that the code works around (ARCHITECTURE.md, "Coroutine
// rules"). ctest builds and runs it as toolchain_coroutine_faults, a test that passes while the compiler
// has the faults (the program fails); by hand,
//   g++ -std=c++20 -O2 tests/toolchain/coroutine_faults.cpp -o /tmp/faults && /tmp/faults
// Each case prints how many objects were made and destroyed; a compiler that needs the rule prints
// "wrong" lines, or crashes in the last case (run in a child process, so that a crash reads as wrong).
// GCC 12.2 fails every case, at -O0 and at -O2 (it destroys the temporaries once too often, makes both
// arms of the conditional, and crashes on the condition); Debian 12's clang 14 passes them all. When the
// test turns red on the compiler CI builds with, the rule and the comments that point to it can go.
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Task {
    struct promise_type {
        std::coroutine_handle<> continuation;
        bool value = false;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() { return {}; }
        auto final_suspend() noexcept
        {
            struct Resume {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept
                {
                    const auto next = h.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Resume{};
        }
        void return_value(bool v) { value = v; }
        void unhandled_exception() { std::abort(); }
    };
    std::coroutine_handle<promise_type> handle;
    explicit Task(std::coroutine_handle<promise_type> h) : handle(h) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    ~Task()
    {
        if (handle)
            handle.destroy();
    }
    bool await_ready() { return false; }
    auto await_suspend(std::coroutine_handle<> waiting)
    {
        handle.promise().continuation = waiting;
        return handle;
    }
    bool await_resume() { return handle.promise().value; }
};

int made = 0;
int destroyed = 0;

struct Counted {
    int v;
    explicit Counted(int value) : v(value) { ++made; }
    Counted(const Counted& other) : v(other.v) { ++made; }
    Counted(Counted&& other) noexcept : v(other.v) { ++made; }
    ~Counted() { ++destroyed; }
};

struct Braced {
    Counted counted;
    int other;
};

struct CountedAwaiter {
    Counted counted;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    bool await_resume() const noexcept { return true; }
};

Task takeBraced(Braced)
{
    co_return true;
}
Task takeCounted(Counted)
{
    co_return true;
}

Task bracedArgument()
{
    co_await takeBraced(Braced{Counted{1}, 0});
    co_return true;
}

Task bracedAwaiter()
{
    co_return co_await CountedAwaiter{Counted{2}};
}

Task lambdaArgument()
{
    co_await std::function<Task()>([c = Counted{3}]() -> Task { co_return true; })();
    co_return true;
}

Task conditionalArgument(bool first)
{
    co_await takeCounted(first ? Counted{4} : Counted{5});
    co_return true;
}

Task awaitInCondition()
{
    if (co_await takeCounted(Counted{6}))
        co_return true;
    co_return false;
}

template <typename MakeTask> bool check(const char* name, MakeTask makeTask)
{
    made = destroyed = 0;
    {
        Task task = makeTask();
        task.handle.resume();
    }
    const bool right = made == destroyed;
    std::printf("%-44s made %d, destroyed %d%s\n", name, made, destroyed, right ? "" : "  wrong");
    return right;
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bool right = check("braced temporary awaiter", [] { return bracedAwaiter(); });
    right &= check("braced temporary argument in a co_await", [] { return bracedArgument(); });
    right &= check("lambda temporary in a co_await", [] { return lambdaArgument(); });
    right &= check("conditional in a co_await", [] { return conditionalArgument(true); });
    std::printf("co_await in an if condition (crashes when wrong)\n");
    const pid_t child = fork();
    if (child == 0)
        std::_Exit(check("co_await in an if condition", [] { return awaitInCondition(); }) ? 0 : 1);
    int status = 0;
    const bool ended = child > 0 && waitpid(child, &status, 0) == child;
    const bool conditionRight = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended && WIFSIGNALED(status))
        std::printf("%-44s crashed (signal %d)  wrong\n", "co_await in an if condition", WTERMSIG(status));
    right &= conditionRight;
    return right ? 0 : 1;
}
