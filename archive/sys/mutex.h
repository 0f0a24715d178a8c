#pragma once
// A mutex, recursive unless asked to be plain, and a lock held for a scope.
#include <mutex>
#include <variant>

namespace sys {

class mutex {
public:
    explicit mutex(bool plain = false)
    {
        if (!plain) _lock.emplace<std::recursive_mutex>();
    }
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock() { std::visit([](auto& m) { m.lock(); }, _lock); }
    void unlock() { std::visit([](auto& m) { m.unlock(); }, _lock); }
    bool try_lock() { return std::visit([](auto& m) { return m.try_lock(); }, _lock); }

private:
    std::variant<std::mutex, std::recursive_mutex> _lock;
};

class mutex_lock {
public:
    explicit mutex_lock(mutex& m) : _mutex(m) { _mutex.lock(); }
    ~mutex_lock() { _mutex.unlock(); }
    mutex_lock(const mutex_lock&) = delete;
    mutex_lock& operator=(const mutex_lock&) = delete;

private:
    mutex& _mutex;
};

}  // namespace sys
