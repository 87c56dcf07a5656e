#pragma once
// Work cut into parts that run side by side, one per core: the generator
// and the cell dump format large runs of cells this way and write the parts'
// texts in order, so the output does not depend on how the work was cut.

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The most parts work is cut into; 0 (the default) means one per core, at
// most eight. Tests set it to compare cuts.
inline std::atomic<size_t>& PartLimit()
{
    static std::atomic<size_t> Limit{0};
    return Limit;
}

// How many parts Count items are worth cutting into: one per core or as
// PartLimit says, and one only for runs too short to pay for a thread.
inline size_t PartsFor(size_t Count)
{
    constexpr size_t MinPerPart = 4096;
    size_t Parts = PartLimit().load();
    if (Parts == 0) {
        const size_t Cores = std::thread::hardware_concurrency();
        Parts = Cores == 0 ? 1 : (Cores < 8 ? Cores : 8);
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

// Calls Work(P) for every P below Parts: part 0 on the calling thread, the
// others on threads of their own, and returns when all have ended. When
// parts throw, the exception of the lowest of them is rethrown, as a run in
// one thread would have met it first.
template <typename TWork> void RunParts(size_t Parts, TWork&& Work)
{
    if (Parts <= 1) {
        Work(size_t(0));
        return;
    }
    std::vector<std::exception_ptr> Failed(Parts);
    const auto Run = [&Work, &Failed](size_t P) {
        try {
            Work(P);
        } catch (...) {
            Failed[P] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> Threads;
        Threads.reserve(Parts - 1);
        size_t Started = 1;
        try {
            for (; Started < Parts; ++Started)
                Threads.emplace_back(Run, Started);
        } catch (const std::system_error&) {
            // No thread to be had: the parts left run here.
        }
        Run(0);
        for (size_t P = Started; P < Parts; ++P)
            Run(P);
    }
    for (const std::exception_ptr& E : Failed)
        if (E)
            std::rethrow_exception(E);
}
