#pragma once
// TStableVector: a sequence that only grows at its end and whose elements
// never move. Elements live in chunks of growing size (chunk K holds
// FirstChunk << K of them) under a table that never grows, so one thread may
// append while others read the elements appended before they learnt of them
// (through a lock or an atomic, as the reader's sheet feed tells a writer):
// an append writes only its new element and the count.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

template <typename T, size_t FirstChunk = 16> class TStableVector {
    static_assert(std::has_single_bit(FirstChunk));

public:
    TStableVector() = default;
    TStableVector(const TStableVector&) = delete;
    TStableVector& operator=(const TStableVector&) = delete;

    size_t size() const { return FSize.load(std::memory_order_acquire); }
    bool empty() const { return size() == 0; }
    // Unchecked, as a vector's.
    T& operator[](size_t Index) { return Chunk(Index)[Offset(Index)]; }
    const T& operator[](size_t Index) const { return Chunk(Index)[Offset(Index)]; }
    T& back() { return (*this)[size() - 1]; }

    T& push_back(T Value)
    {
        const size_t Index = FSize.load(std::memory_order_relaxed);
        const size_t K = ChunkOf(Index);
        if (K >= FChunks.size())
            throw std::bad_alloc();
        if (!FChunks[K])
            FChunks[K] = std::make_unique<T[]>(FirstChunk << K);
        T& Place = FChunks[K][Offset(Index)];
        Place = std::move(Value);
        FSize.store(Index + 1, std::memory_order_release);
        return Place;
    }
    void clear()
    {
        FSize.store(0, std::memory_order_release);
        for (auto& C : FChunks)
            C.reset();
    }

private:
    static size_t ChunkOf(size_t Index) { return static_cast<size_t>(std::bit_width(Index / FirstChunk + 1) - 1); }
    static size_t Offset(size_t Index) { return Index - FirstChunk * ((size_t(1) << ChunkOf(Index)) - 1); }
    T* Chunk(size_t Index) const { return FChunks[ChunkOf(Index)].get(); }

    std::array<std::unique_ptr<T[]>, 40> FChunks;
    std::atomic<size_t> FSize{0};
};
