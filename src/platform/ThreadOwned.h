#pragma once
// An object each thread makes for itself at its first use and that goes
// with the thread, for the work the saves and opens spread over threads of
// their own. A C++ thread_local with a destructor has the C library record
// that destructor at its first use in each thread, and glibc ends the
// whole process when that record finds no memory left: a save near the
// memory's end then aborted instead of failing. Here the object's room is
// asked for as any allocation is (std::bad_alloc where there is none), and
// a POSIX thread key deletes it when its thread ends.
//
// Made once at namespace scope; the process's own thread's object goes
// when the ThreadOwned itself does.

#include <pthread.h>

#include <memory>
#include <new>

namespace km {

template <typename T>
class ThreadOwned {
public:
    ThreadOwned() {
        ok_ = pthread_key_create(&key_, [](void* object) { delete static_cast<T*>(object); }) == 0;
    }
    ~ThreadOwned() {
        if (!ok_)
            return;
        delete static_cast<T*>(pthread_getspecific(key_));
        pthread_setspecific(key_, nullptr);
    }
    ThreadOwned(const ThreadOwned&) = delete;
    ThreadOwned& operator=(const ThreadOwned&) = delete;

    // The calling thread's object, made on its first call.
    T& Get() {
        if (!ok_)
            throw std::bad_alloc();
        if (void* object = pthread_getspecific(key_))
            return *static_cast<T*>(object);
        auto made = std::make_unique<T>();
        if (pthread_setspecific(key_, made.get()) != 0)
            throw std::bad_alloc();
        return *made.release();
    }

private:
    pthread_key_t key_{};
    bool ok_ = false;
};

}  // namespace km
