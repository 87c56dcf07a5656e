#pragma once
// The compound-document reader's own state, shared by its two source files
// (CompoundFile.cpp: header, FAT and chains; CompoundFileDirectory.cpp: the
// directory tree and storage copies). Nothing outside them includes this.

#include "CompoundFile.h"
#include "model/ByteCursor.h"
#include "model/Exception.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace cfb {

inline constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr uint32_t MaxRegSect = 0xFFFFFFFA;
inline constexpr uint32_t DifSect = 0xFFFFFFFC;
inline constexpr uint32_t FatSect = 0xFFFFFFFD;
inline constexpr uint32_t EndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t FreeSect = 0xFFFFFFFF;
inline constexpr uint32_t NoStream = 0xFFFFFFFF;
inline constexpr size_t HeaderSize = 512;
inline constexpr size_t DirEntrySize = 128;
inline constexpr size_t HeaderDifatCount = 109;
// Nested sub-storages are copied recursively; real documents nest a few
// levels, so a deeper tree is damage, not data.
inline constexpr int MaxStorageDepth = 64;

enum : uint8_t { EntryUnused = 0, EntryStorage = 1, EntryStream = 2, EntryRoot = 5 };

[[noreturn]] inline void Damaged(const std::string& What)
{
    throw Exception("Compound document is damaged: " + What);
}

// The header's fields, in file order.
struct THeader {
    uint16_t SectorShift = 0;
    uint16_t MiniShift = 0;
    uint32_t FatSectors = 0;
    uint32_t DirStart = 0;
    uint32_t MiniCutoff = 0;
    uint32_t MiniFatStart = 0;
    uint32_t DifatStart = 0;
    uint32_t Difat[109] = {};
};

inline THeader ReadHeader(std::span<const uint8_t> Bytes)
{
    TByteCursor C(Bytes, "the compound document header");
    THeader H;
    C.Skip(8 + 16, "the signature and class id");
    C.Skip(2 + 2 + 2, "the version and byte order");
    H.SectorShift = C.U16("the sector shift");
    H.MiniShift = C.U16("the mini sector shift");
    C.Skip(6 + 4, "reserved bytes and the directory sector count");
    H.FatSectors = C.U32("the FAT sector count");
    H.DirStart = C.U32("the first directory sector");
    C.Skip(4, "the transaction signature");
    H.MiniCutoff = C.U32("the mini stream cutoff");
    H.MiniFatStart = C.U32("the first mini FAT sector");
    C.Skip(4, "the mini FAT sector count");
    H.DifatStart = C.U32("the first DIFAT sector");
    C.Skip(4, "the DIFAT sector count");
    for (uint32_t& S : H.Difat)
        S = C.U32("the header's FAT sector list");
    return H;
}

inline std::string Quoted(const std::string& Name)
{
    return "\"" + Name + "\"";
}

} // namespace cfb

struct TCompoundFile::TImpl {
    struct TDirEntry {
        std::u16string RawName;
        std::string Name;
        uint8_t Type = cfb::EntryUnused;
        uint32_t Left = cfb::NoStream;
        uint32_t Right = cfb::NoStream;
        uint32_t Child = cfb::NoStream;
        uint8_t Clsid[16] = {};
        uint32_t Start = cfb::EndOfChain;
        uint64_t Size = 0;
    };

    std::vector<uint8_t> Data;
    uint32_t SectorShift = 9;
    size_t SectorSize = 512;
    size_t MiniSectorSize = 64;
    uint64_t MiniCutoff = 4096;
    uint32_t DeclaredFatSectors = 0;
    uint32_t ListedFatSectors = 0;
    // Sectors the file holds; the last one may be cut short.
    uint32_t SectorCount = 0;
    std::vector<uint32_t> Fat;
    std::vector<uint32_t> MiniFat;
    std::vector<uint8_t> MiniStream;
    // A damaged mini FAT or mini stream matters only to the small streams
    // that live there; the message is kept for them.
    std::string MiniError;
    std::vector<TDirEntry> Dir;
    // The directory as a forest: each storage's children in listing order.
    // An entry linked from two places belongs to the first that reaches it.
    std::vector<std::vector<uint32_t>> Kids;
    // A sub-storage whose tree is damaged: the message, for its copy only.
    std::unordered_map<uint32_t, std::string> KidsError;
    std::unordered_map<std::string, uint32_t> RootStreams;
    std::unordered_map<std::string, uint32_t> RootStorages;
    std::vector<TStorageElement> Elements;

    // Which stream (entry index + 1) or structure holds each sector and mini
    // sector. A sector belongs to one owner in a sound file; holding every
    // owner to that bounds all streams read from one file, together, by the
    // file's size, and the message can name both claimants.
    enum : uint32_t { OwnerNone = 0, OwnerDirectory = 0xFFFFFFF0, OwnerMiniFat, OwnerFat, OwnerDifat };
    mutable std::vector<uint32_t> SectorOwner;
    mutable std::vector<uint32_t> MiniOwner;
    // Visit marks: each chain walk takes a fresh id, so a cycle is seen at
    // its first repeat and a walk costs its own length, not the file's.
    mutable std::vector<uint32_t> SectorMark;
    mutable std::vector<uint32_t> MiniMark;
    mutable uint32_t NextMark = 1;

    uint32_t NewWalk() const
    {
        if (NextMark == 0xFFFFFFFF) {
            std::fill(SectorMark.begin(), SectorMark.end(), 0);
            std::fill(MiniMark.begin(), MiniMark.end(), 0);
            NextMark = 1;
        }
        return NextMark++;
    }
    std::string OwnerName(uint32_t Owner) const;

    void Parse();
    void ReadFat(const cfb::THeader& Header);
    void ReadDirectory(std::span<const uint8_t> Bytes);
    // Follows a FAT chain and hands each piece of it to Take(Offset, Count)
    // as an extent of Data; returns the number of bytes handed over.
    template <typename F>
    size_t WalkChain(uint32_t Start, uint64_t Wanted, bool ToChainEnd, const std::string& What, uint32_t Owner,
                     F&& Take) const;
    std::vector<uint8_t> ReadChain(uint32_t Start, uint64_t Wanted, bool ToChainEnd, const std::string& What,
                                   uint32_t Owner) const;
    TCompoundFile::TStreamPlace LocateEntry(uint32_t Index, std::vector<uint8_t>& Copy) const;
    std::vector<uint8_t> ReadMiniChain(uint32_t Start, uint64_t Wanted, const std::string& What, uint32_t Owner) const;
    std::vector<uint8_t> ReadEntry(uint32_t Index) const;
    std::vector<uint32_t> WalkTree(uint32_t Parent, std::vector<uint8_t>& Placed) const;
    void BuildForest();
    void Copy(uint32_t Index, TStorageCopy& Out, int Depth) const;
    std::vector<uint32_t> SectorAsWords(uint32_t Sector) const;
};
