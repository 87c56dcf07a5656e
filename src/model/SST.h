#pragma once
// TSST2: the workbook's shared string table. Text cells of every sheet hold
// an index into it. Entries keep the file's bytes (8-bit or UTF-16LE
// characters, rich-text runs and the phonetic block) and become UTF-8 only
// when their text is handed out.
//
// Entries and their bytes never move once appended: while a workbook is
// read, another thread may hand out entries the sheets read before refer to
// while the reader appends more (BIFF5 text cells). A hash index finds an
// equal entry without walking the table. It is brought up to date when a
// lookup needs it, so a table read whole from the file, which nothing looks
// up, never hashes its strings. Its hash is the standard library's over the
// stored bytes; the file format's 16-bit string hash (TEntry::Hash) is
// worked out when an entry is handed out.

#include "StableVector.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TSST2 {
public:
    // One entry as stored. Options bit 0: 16-bit characters; bit 2: a
    // phonetic block; bit 3: rich-text runs.
    struct TEntry {
        uint16_t Hash;
        uint32_t CharCount;
        uint8_t Options;
        uint32_t RunCount;
        uint32_t ExtSize;
        std::span<const uint8_t> Chars; // CharCount bytes, or 2 x CharCount for 16-bit
        std::span<const uint8_t> Runs;  // 4 x RunCount bytes
        std::span<const uint8_t> Ext;   // ExtSize bytes
    };

    TSST2() = default;
    TSST2(const TSST2&) = delete;
    TSST2& operator=(const TSST2&) = delete;

    // The index of the first 8-bit entry with these bytes, appended when there
    // is none. 16-bit entries never match: their bytes differ.
    int AddString(std::string_view Text);
    // As AddString, for 16-bit text (matches 16-bit entries only).
    int AddWideString(std::u16string_view Text);
    // Appends one string as read from the file, without looking for an equal
    // entry. Chars holds the characters in the width Options bit 0 gives;
    // Runs (4 bytes per run) and Ext are kept as raw bytes.
    int Append(uint8_t Options, std::span<const uint8_t> Chars, std::span<const uint8_t> Runs = {},
               std::span<const uint8_t> Ext = {});

    // Raises "SST index out of range (%d:%d)" for an index naming no entry.
    void UseString(int Index) const
    {
        if (Index < 0 || Index >= Count())
            ThrowIndex(Index);
    }
    // The entry's text as UTF-8; empty for an index naming no entry.
    std::string GetString(int Index) const;
    void Clear();

    int Count() const { return static_cast<int>(FEntries.size()); }
    TEntry Entry(int Index) const;

    // The largest record body of the file's version; the SST reader splits at it.
    void SetMaxBufSize(int Size) { FMaxBufSize = Size; }
    int MaxBufSize() const { return FMaxBufSize; }
    // Code page of 8-bit entries. The BIFF8 value 1200 decodes them as Latin-1
    // (compressed UTF-16); BIFF2 to BIFF5 use the workbook's CODEPAGE.
    void SetCodepage(int Codepage) { FCodepage = Codepage; }
    int Codepage() const { return FCodepage; }

private:
    [[noreturn]] void ThrowIndex(int Index) const;

    struct TRec {
        const uint8_t* Bytes; // characters, runs and phonetic block follow each other
        uint32_t CharCount;
        uint32_t RunCount;
        uint32_t ExtSize;
        uint32_t Key;           // the index's hash of the characters, once Keyed
        uint8_t Options;
        bool Keyed;
    };

    size_t CharBytes(const TRec& R) const { return size_t(R.CharCount) * ((R.Options & 1) ? 2 : 1); }
    int FindOrAdd(uint8_t Options, const uint8_t* Chars, size_t Len);
    // Key: the characters' KeyOf when the caller has it.
    int AppendRec(uint8_t Options, const uint8_t* Chars, size_t Len, std::span<const uint8_t> Runs,
                  std::span<const uint8_t> Ext, std::optional<uint32_t> Key = std::nullopt);
    static uint32_t KeyOf(const uint8_t* Chars, size_t Len);
    // Links the entries appended since the last lookup into the index.
    void IndexPending();
    // The linked entry with these characters, or -1.
    int FindLinked(uint32_t Key, uint8_t Options, const uint8_t* Chars, size_t Len) const;
    void Link(int Index);
    // Puts an entry known to be absent from the index into it.
    void Place(uint32_t Key, int Index);
    void Rehash(size_t Slots);

    // The entries, which never move.
    TStableVector<TRec, 1024> FEntries;
    const TRec& Rec(size_t Index) const { return FEntries[Index]; }
    TRec& Rec(size_t Index) { return FEntries[Index]; }
    // The entries' bytes, in blocks that never move; new bytes go to the
    // end of the last block when they fit.
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
    uint8_t* FBlockPos = nullptr;
    size_t FBlockLeft = 0;
    size_t FNextBlock = 4096;
    // The index: open addressing with linear probing over a power of two
    // of slots, each an entry's key and position (-1: a free slot), so a
    // probe reads entries only where the keys agree.
    struct TSlot {
        uint32_t Key;
        int32_t Index;
    };
    std::vector<TSlot> FSlots;
    unsigned FSlotShift = 64; // 64 less the bits of a slot number
    size_t HomeSlot(uint32_t Key) const;
    size_t FIndexed = 0; // entries linked into the index: the first FIndexed
    int FMaxBufSize = 8224;
    int FCodepage = 1200;
};
