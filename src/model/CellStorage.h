#pragma once
// TCellStorage: the cells of one sheet, in a fixed four-level page table over
// the packed key (page = row / 256, row in page, 16-column block, column in
// block). Lookups and insertions cost four indexed loads and no search, and
// iteration comes out in row, then column order without sorting.
//
// Cells, the table's arrays and formula bytes are carved from one arena per
// storage (chunks growing to 2 MiB), so filling a sheet costs a few large
// allocations instead of one per cell; a replaced cell's memory goes back to
// a free list of its size. Rows hold 32-bit block handles instead of
// pointers, which keeps a dense number sheet below 40 bytes per cell; a row
// of the first 16 columns only keeps its one handle in the page itself.

#include "Cell.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <string_view>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

class TCellStorage {
public:
    TCellStorage();
    ~TCellStorage();
    TCellStorage(const TCellStorage&) = delete;
    TCellStorage& operator=(const TCellStorage&) = delete;

    // Makes a cell in this storage's arena: the key, the format index, then
    // the kind's payload (formula kinds: token bytes and their count, array
    // formulas also the ARRAY body and its size; the bytes are copied). The
    // cell is owned by the returned pointer until it is inserted, and must be
    // inserted or dropped before the storage is cleared.
    template <typename T, typename... A> TCellPtr<T> New(int32_t RowCol, int32_t FormatIndex, A&&... Payload)
    {
        return Adopt(Make<T>(RowCol, FormatIndex, std::forward<A>(Payload)...));
    }
    // New and Insert in one step, with no hand-over between them: the cell,
    // made from the same arguments as New, is stored under the key (replacing
    // any cell there as Insert does) and returned. Keys of rows outside
    // 0..65535 are refused with an Exception before anything is made.
    template <typename T, typename... A> T& Emplace(int32_t RowCol, int32_t FormatIndex, A&&... Payload)
    {
        TCell*& Slot = SlotOf(RowCol);
        T* Cell = Make<T>(RowCol, FormatIndex, std::forward<A>(Payload)...);
        Place(Slot, Cell);
        return *Cell;
    }

    // The cell stored under the key, or nullptr (also for keys outside the
    // sheet). A hit is remembered, so asking again for it costs one compare.
    TCell* Find(int32_t RowCol);
    // As Find, without remembering: safe while other threads read the
    // storage too (the generator formats cells on several threads).
    const TCell* Lookup(int32_t RowCol) const;
    // Stores Cell (made by this storage) under the key and frees any other
    // cell there; a new cell whose FormatIndex is 0 or below takes over the
    // format of the cell it replaces. Keys of rows outside 0..65535 are
    // refused with an Exception, and nothing is changed.
    void Insert(int32_t RowCol, TCellPtr<>&& Cell);

    // The walk is a position, not a snapshot: a cell inserted behind the
    // cursor is not visited, one inserted ahead of it is.
    void BeginIterate();
    // The next cell in ascending key order, nullptr at the end (and on every
    // call after it, until BeginIterate).
    TCell* GetNext()
    {
        if (FIterCells)
            while (FIterSlot < 16)
                if (TCell* Cell = FIterCells[FIterSlot++])
                    return Cell;
        return NextSlow();
    }

    // Gives a string formula cell of this storage its cached result: the
    // text is copied into the arena, where it stays until Clear.
    void SetResultText(TStringFormulaCell& Cell, std::string_view Text);

    // Frees every cell and array. The iteration cursor keeps its position.
    void Clear();

    TCell* LastCell() const { return FLastCell; }
    int Count() const { return FCount; }
    // Bytes taken from the heap for cells, arrays and formula bytes.
    size_t BytesReserved() const { return FReserved; }

private:
    friend struct TCellDeleter;

    struct TBlock {
        TCell* Cells[16];
    };
    struct TRow {
        uint32_t Blocks[16]; // handle = 1 + block number; 0 = no block
    };
    // A row entry is 0 (no row), a TRow pointer, or, for a row whose cells
    // all lie in columns 0 to 15 (most sheets), that one block's handle
    // shifted left with the low bit set: such a row needs no TRow.
    struct TRowPage {
        uintptr_t Rows[256];
    };
    static bool IsShortRow(uintptr_t Entry) { return Entry & 1; }
    static uintptr_t ShortRow(uint32_t Handle) { return (uintptr_t(Handle) << 1) | 1; }
    // The handle of block B (0 to 15) of the row, 0 when it has none.
    static uint32_t BlockHandle(uintptr_t Entry, uint32_t B)
    {
        if (IsShortRow(Entry))
            return B == 0 ? static_cast<uint32_t>(Entry >> 1) : 0;
        return reinterpret_cast<const TRow*>(Entry)->Blocks[B];
    }
    static constexpr int BlocksPerGroup = 32;
    static constexpr size_t SizeClasses = 9; // cell sizes 8..64 in steps of 8

    // The cell kinds' makers behind New and Emplace: a cell of kind T in the
    // arena (formula kinds: token bytes and their count, then the bytes kept
    // after them; array formulas: tokens, the ARRAY body and the text
    // result; the bytes are copied), owned by no one yet.
    template <typename T, typename... A>
        requires(!std::is_base_of_v<TFormulaCell, T>)
    T* Make(int32_t RowCol, int32_t FormatIndex, A&&... Payload)
    {
        void* Mem = AllocCell(sizeof(T));
        return ::new (Mem) T(RowCol, FormatIndex, std::forward<A>(Payload)...);
    }
    // Extra: bytes after the Size token bytes that are kept with them (the
    // constants of array tokens).
    template <typename T>
        requires(std::is_base_of_v<TFormulaCell, T> && !std::is_same_v<T, TArrayFormulaCell>)
    T* Make(int32_t RowCol, int32_t FormatIndex, const uint8_t* Tokens, int32_t Size, int32_t Extra = 0)
    {
        const int32_t Tokens_ = ByteCount(Tokens, Size);
        const int32_t Extra_ = Tokens_ > 0 && Extra > 0 ? Extra : 0;
        const uint8_t* Copy = CopyBytes(Tokens, Tokens_ + Extra_);
        void* Mem = AllocCell(sizeof(T));
        T* Cell = ::new (Mem) T(RowCol, FormatIndex, Copy, Tokens_);
        Cell->ExtraSize = Extra_;
        return Cell;
    }
    template <typename T>
        requires std::is_same_v<T, TArrayFormulaCell>
    T* Make(int32_t RowCol, int32_t FormatIndex, const uint8_t* Tokens, int32_t Size, const uint8_t* Array,
            int32_t ArraySize, std::string_view Text = {})
    {
        const uint8_t* TokenCopy = CopyBytes(Tokens, Size);
        const uint8_t* ArrayCopy = CopyBytes(Array, ArraySize);
        const auto [TextCopy, TextSize] = CopyText(Text);
        void* Mem = AllocCell(sizeof(T));
        T* Cell = ::new (Mem)
            T(RowCol, FormatIndex, TokenCopy, ByteCount(Tokens, Size), ArrayCopy, ByteCount(Array, ArraySize));
        Cell->TextData = TextCopy;
        Cell->TextSize = TextSize;
        return Cell;
    }

    // The slot of the key, made with its page, row and block when missing;
    // throws for keys of rows outside 0..65535. The slot stays where it is
    // until Clear.
    TCell*& SlotOf(int32_t RowCol)
    {
        const auto Key = static_cast<uint32_t>(RowCol);
        if (Key <= 0xFFFFFF)
            if (const TRowPage* Page = FPages[Key >> 16])
                if (const uintptr_t Row = Page->Rows[(Key >> 8) & 0xFF])
                    if (const uint32_t Handle = BlockHandle(Row, (Key >> 4) & 0xF))
                        return BlockOf(Handle)->Cells[Key & 0xF];
        return MakeSlot(RowCol);
    }
    TCell*& MakeSlot(int32_t RowCol);
    // Stores Cell in Slot: a cell there is freed, and lends its format to a
    // new cell whose FormatIndex is 0 or below.
    void Place(TCell*& Slot, TCell* Cell)
    {
        if (!Slot) {
            ++FCount;
        } else if (Slot != Cell) {
            const int32_t Inherited = Slot->FormatIndex;
            FreeCell(Slot);
            if (Cell->FormatIndex <= 0)
                Cell->FormatIndex = Inherited;
        }
        Slot = Cell;
        FLastCell = Cell;
    }

    template <typename T>
    TCellPtr<T> Adopt(T* Cell)
    {
        ++FLoose;
        return TCellPtr<T>(Cell, TCellDeleter{this});
    }

    TBlock* BlockOf(uint32_t Handle) const
    {
        const uint32_t I = Handle - 1;
        return &FBlockGroups[I / BlocksPerGroup][I % BlocksPerGroup];
    }
    TBlock* NewBlock(uint32_t& Handle);
    static constexpr size_t Align = 8;
    static constexpr size_t RoundUp(size_t Size) { return (Size + Align - 1) & ~(Align - 1); }
    // A cell's memory: the last freed one of its size class, else new arena bytes.
    void* AllocCell(size_t Size)
    {
        static_assert(Align == sizeof(void*), "a free cell holds the link to the next one");
        const size_t Class = RoundUp(Size) / Align;
        assert(Class < SizeClasses);
        if (void* Mem = FFree[Class]) {
            std::memcpy(&FFree[Class], Mem, sizeof(void*));
            return Mem;
        }
        return AllocRaw(Size);
    }
    void FreeCell(TCell* Cell);
    static int32_t ByteCount(const uint8_t* Data, int32_t Size) { return Data && Size > 0 ? Size : 0; }
    // Text copied into the arena: its start (nullptr for none) and length.
    std::pair<const char*, int32_t> CopyText(std::string_view Text);
    // nullptr for no bytes.
    const uint8_t* CopyBytes(const uint8_t* Data, int32_t Size);
    // Zero-filled memory with the lifetime of the arena.
    void* AllocZeroed(size_t Size);
    void* AllocRaw(size_t Size)
    {
        Size = RoundUp(Size);
        if (Size > FChunkLeft)
            return AllocChunk(Size);
        void* Result = FChunkPos;
        FChunkPos += Size;
        FChunkLeft -= Size;
        return Result;
    }
    // AllocRaw when the current chunk cannot hold Size (rounded) bytes.
    void* AllocChunk(size_t Size);

    std::array<TRowPage*, 256> FPages{};
    std::vector<TBlock*> FBlockGroups;
    uint32_t FBlockCount = 0;

    // A chunk of the arena; huge-page chunks are mapped, the others malloc'ed.
    class TChunk {
    public:
        explicit TChunk(size_t Size);
        ~TChunk();
        TChunk(TChunk&& Other) noexcept : FData(std::exchange(Other.FData, nullptr)), FSize(Other.FSize) {}
        TChunk& operator=(TChunk&&) = delete;
        uint8_t* Data() const { return FData; }

    private:
        uint8_t* FData;
        size_t FSize;
    };

    std::vector<TChunk> FChunks;
    uint8_t* FChunkPos = nullptr;
    size_t FChunkLeft = 0;
    size_t FNextChunkSize = 4096;
    size_t FReserved = 0;
    std::array<void*, SizeClasses> FFree{};

    TCell* NextSlow();

    int FIterPage = 0, FIterRow = 0, FIterBlock = 0, FIterSlot = 0;
    // The cells of the block at the cursor, once the walk has reached it;
    // blocks never move, so it stays valid until Clear.
    TCell* const* FIterCells = nullptr;
    TCell* FLastCell = nullptr;
    int FCount = 0;
    int FLoose = 0;           // cells made but not inserted
};
