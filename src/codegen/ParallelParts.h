#pragma once
// Work cut into parts that run side by side, one per core: the generator
// and the cell dump format large runs of cells this way and write the parts'
// texts in order, so the output does not depend on how the work was cut.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

// The most parts work is cut into; 0 (the default) means two per core, at
// most sixteen, so that a thread that gets to run late leaves parts for the
// others to take. Tests set it to compare cuts.
inline std::atomic<size_t>& PartLimit()
{
    static std::atomic<size_t> Limit{0};
    return Limit;
}

// How many parts Count items are worth cutting into: as PartLimit says, and
// fewer for runs too short to pay for them.
inline size_t PartsFor(size_t Count)
{
    constexpr size_t MinPerPart = 4096;
    size_t Parts = PartLimit().load();
    if (Parts == 0) {
        const size_t Cores = std::thread::hardware_concurrency();
        Parts = Cores <= 1 ? 1 : (Cores < 8 ? 4 * Cores : 16);
    }
    while (Parts > 1 && Count / Parts < MinPerPart)
        --Parts;
    return Parts;
}

// The first item of part P when Count items are cut into Parts parts.
inline size_t PartStart(size_t Count, size_t Parts, size_t P)
{
    return Count * P / Parts;
}

// Runs the parts of one piece of work after another: part 0 on the calling
// thread, the others on whichever thread takes them first, the caller or one
// of the threads the runner starts when first needed and keeps until it is
// destroyed. So a piece costs a wake-up, not a thread, and when the machine
// is busy and no other thread gets to run, the caller does all the parts
// itself instead of waiting.
class TPartRunner {
public:
    TPartRunner() = default;
    TPartRunner(const TPartRunner&) = delete;
    TPartRunner& operator=(const TPartRunner&) = delete;
    ~TPartRunner()
    {
        {
            std::lock_guard Lock(FMutex);
            FStop = true;
        }
        FStart.notify_all();
    }

    // Calls Work(P) for every P below Parts and returns when all have ended.
    // When parts throw, the exception of the lowest of them is rethrown, as
    // a run in one thread would have met it first.
    template <typename TWork> void Run(size_t Parts, TWork&& Work)
    {
        if (Parts <= 1) {
            Work(size_t(0));
            return;
        }
        // One thread per core besides the caller; more parts than threads
        // are taken by whichever thread is free.
        const size_t Cores = std::thread::hardware_concurrency();
        const size_t Wanted = std::min(Parts - 1, Cores > 1 ? Cores - 1 : size_t(1));
        while (FThreads.size() < Wanted) {
            try {
                FThreads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break; // no thread to be had: the caller does more parts
            }
        }
        FFailed.assign(Parts, nullptr);
        {
            std::lock_guard Lock(FMutex);
            FWork = const_cast<void*>(static_cast<const void*>(std::addressof(Work)));
            FCall = [](void* W, size_t P) { (*static_cast<std::remove_reference_t<TWork>*>(W))(P); };
            FParts = Parts;
            FNext = 1;
            FCompleted = 0;
            FCompletedSeen.store(false, std::memory_order_relaxed);
            FGeneration.store(FGeneration.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        FStart.notify_all();
        Call(0);
        std::unique_lock Lock(FMutex);
        while (FNext < FParts) {
            const size_t P = FNext++;
            Lock.unlock();
            Call(P);
            Lock.lock();
            ++FCompleted;
        }
        if (FCompleted != FParts - 1) {
            Lock.unlock();
            SpinUntil([this] { return FCompletedSeen.load(std::memory_order_acquire); });
            Lock.lock();
            FDone.wait(Lock, [this] { return FCompleted == FParts - 1; });
        }
        Lock.unlock();
        for (const std::exception_ptr& E : FFailed)
            if (E)
                std::rethrow_exception(E);
    }

private:
    // Waits a little for Ready by watching it: a thread that sleeps takes
    // long to wake on some machines (a tenth of a millisecond and more in a
    // virtual machine), as long as a part of a small window takes. Gives up
    // after a millisecond; the caller then sleeps on its condition.
    template <typename TReady> static void SpinUntil(TReady&& Ready)
    {
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        for (unsigned I = 0; !Ready(); ++I) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if ((I & 255) == 255 && std::chrono::steady_clock::now() > Until)
                return;
        }
    }

    void Call(size_t P)
    {
        try {
            FCall(FWork, P);
        } catch (...) {
            FFailed[P] = std::current_exception();
        }
    }

    // A thread of the runner: takes the parts left of each new piece. The
    // piece cannot change while a part of it runs: the caller waits for it.
    void Serve()
    {
        uint64_t Seen = 0;
        std::unique_lock Lock(FMutex);
        for (;;) {
            if (!FStop && FGeneration.load(std::memory_order_relaxed) == Seen) {
                Lock.unlock();
                SpinUntil([&] { return FStop.load() || FGeneration.load(std::memory_order_acquire) != Seen; });
                Lock.lock();
            }
            FStart.wait(Lock, [&] { return FStop || FGeneration.load(std::memory_order_relaxed) != Seen; });
            if (FStop)
                return;
            Seen = FGeneration.load(std::memory_order_relaxed);
            while (FNext < FParts) {
                const size_t P = FNext++;
                Lock.unlock();
                Call(P);
                Lock.lock();
                if (++FCompleted == FParts - 1) {
                    FCompletedSeen.store(true, std::memory_order_release);
                    FDone.notify_one();
                }
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FStart, FDone;
    void* FWork = nullptr;
    void (*FCall)(void*, size_t) = nullptr;
    size_t FParts = 0;     // of the piece running
    size_t FNext = 0;      // the next part no thread has taken
    size_t FCompleted = 0; // parts other than 0 that have ended
    std::atomic<bool> FCompletedSeen{false}; // the same, for waiting without the lock
    std::atomic<uint64_t> FGeneration{0};
    std::atomic<bool> FStop{false};
    std::vector<std::exception_ptr> FFailed;
    // Last, so that they are joined before the rest goes.
    std::vector<std::jthread> FThreads;
};
