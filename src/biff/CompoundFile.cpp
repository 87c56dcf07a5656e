#include "CompoundFileImpl.h"

#include "model/ByteCursor.h"
#include "model/Exception.h"
#include "model/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>

using namespace cfb;

// File layout, all integers little-endian.
//
// Header (the first 512 bytes; with 4096-byte sectors it fills sector -1,
// the rest of which is zero):
//   0 signature[8]   24 minor version   26 major version (3 or 4)
//   28 byte order (FFFE)   30 sector shift (9 or 12)   32 mini sector shift (6)
//   40 directory sector count (0 in version 3)   44 FAT sector count
//   48 first directory sector   56 mini stream cutoff (4096)
//   60 first mini FAT sector   64 mini FAT sector count
//   68 first DIFAT sector   72 DIFAT sector count   76 DIFAT[109]
//
// Sector N starts at byte (N + 1) * sector size. The FAT is an array of next
// sector numbers; the DIFAT lists the FAT's own sectors (109 in the header,
// the rest in a chain of DIFAT sectors whose last entry links to the next).
// Streams shorter than the cutoff live in the mini stream (the root entry's
// stream) in 64-byte mini sectors chained through the mini FAT.
//
// Directory entry (128 bytes):
//   0 name[32] UTF-16   64 name length in bytes with the terminator
//   66 type (0 unused, 1 storage, 2 stream, 5 root)   67 colour
//   68 left sibling   72 right sibling   76 child   80 CLSID[16]
//   96 state bits   100 creation time   108 modification time
//   116 start sector   120 size (64-bit; version 3 files keep only the low half)
// The children of a storage form a red-black tree through the sibling links,
// rooted at the storage's child link.



TCompoundFile::TCompoundFile() : FImpl(std::make_unique<TImpl>()) {}
TCompoundFile::~TCompoundFile() = default;

bool TCompoundFile::IsCompoundData(std::span<const uint8_t> Data)
{
    return Data.size() >= 8 && std::memcmp(Data.data(), Signature, 8) == 0;
}

bool TCompoundFile::IsCompoundFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    uint8_t Head[8] = {};
    if (!File.read(reinterpret_cast<char*>(Head), 8))
        return false;
    return IsCompoundData(Head);
}

void TCompoundFile::Open(const std::string& Path)
{
    Close();
    std::error_code Code;
    if (std::filesystem::is_directory(Path, Code))
        throw Exception(StrFmt("Cannot open file \"%s\": %s", Path.c_str(), std::strerror(EISDIR)));
    errno = 0;
    std::ifstream File(Path, std::ios::binary | std::ios::ate);
    if (!File)
        throw Exception(StrFmt("Cannot open file \"%s\": %s", Path.c_str(), std::strerror(errno ? errno : ENOENT)));
    const std::streamoff Size = File.tellg();
    std::vector<uint8_t> Bytes(Size > 0 ? static_cast<size_t>(Size) : 0);
    File.seekg(0);
    if (Size < 0 || !File.read(reinterpret_cast<char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size())))
        throw Exception(StrFmt("Cannot read file \"%s\"", Path.c_str()));
    OpenMemory(std::move(Bytes));
}

void TCompoundFile::OpenMemory(std::vector<uint8_t> Bytes)
{
    Close();
    auto Impl = std::make_unique<TImpl>();
    Impl->Data = std::move(Bytes);
    Impl->Parse();
    FImpl = std::move(Impl);
}

void TCompoundFile::Close()
{
    FImpl = std::make_unique<TImpl>();
}

const std::vector<TStorageElement>& TCompoundFile::RootElements() const
{
    return FImpl->Elements;
}

std::vector<uint8_t> TCompoundFile::ReadStream(const std::string& Name) const
{
    const auto Found = FImpl->RootStreams.find(Name);
    if (Found == FImpl->RootStreams.end())
        throw Exception("Stream \"" + Name + "\" not found");
    return FImpl->ReadEntry(Found->second);
}

TCompoundFile::TStreamPlace TCompoundFile::LocateStream(const std::string& Name, std::vector<uint8_t>& Copy) const
{
    const auto Found = FImpl->RootStreams.find(Name);
    if (Found == FImpl->RootStreams.end())
        throw Exception("Stream \"" + Name + "\" not found");
    return FImpl->LocateEntry(Found->second, Copy);
}

std::vector<uint8_t> TCompoundFile::ReleaseBytes()
{
    std::vector<uint8_t> Bytes = std::move(FImpl->Data);
    Close();
    return Bytes;
}

TStorageCopy TCompoundFile::CopyStorage(const std::string& Name) const
{
    const auto Found = FImpl->RootStorages.find(Name);
    if (Found == FImpl->RootStorages.end())
        throw Exception("Storage \"" + Name + "\" not found");
    TStorageCopy Result;
    FImpl->Copy(Found->second, Result, 0);
    return Result;
}

void TCompoundFile::TImpl::Parse()
{
    if (!IsCompoundData(Data))
        throw Exception("File is not a compound document");
    if (Data.size() < HeaderSize)
        Damaged(StrFmt("the file holds %zu bytes, fewer than its %zu-byte header", Data.size(), HeaderSize));
    const THeader Header = ReadHeader(std::span<const uint8_t>(Data).first(HeaderSize));

    // Version 3 files use 512-byte sectors and version 4 files 4096-byte ones;
    // both sizes are accepted whatever the version field says, as other
    // readers do. The byte order mark is not checked: the format exists in
    // little-endian only, and writers that got the mark wrong still wrote
    // little-endian data.
    SectorShift = Header.SectorShift;
    if (SectorShift != 9 && SectorShift != 12)
        Damaged(StrFmt("unsupported sector size 2^%u (expected 512 or 4096 bytes)", SectorShift));
    SectorSize = size_t(1) << SectorShift;
    const uint32_t MiniShift = Header.MiniShift;
    if (MiniShift != 6)
        Damaged(StrFmt("unsupported mini sector size 2^%u (expected 64 bytes)", MiniShift));
    MiniSectorSize = size_t(1) << MiniShift;
    MiniCutoff = Header.MiniCutoff;

    if (Data.size() <= SectorSize)
        Damaged(StrFmt("the file holds %zu bytes and no sector after its header", Data.size()));
    // Some writers do not pad the last sector, so a partial sector at the end
    // counts; what it lacks is read as missing, never past the buffer.
    const uint64_t Sectors = (Data.size() - SectorSize + SectorSize - 1) / SectorSize;
    SectorCount = static_cast<uint32_t>(std::min<uint64_t>(Sectors, MaxRegSect + uint64_t(1)));
    SectorMark.assign(SectorCount, 0);
    SectorOwner.assign(SectorCount, OwnerNone);

    ReadFat(Header);

    const std::vector<uint8_t> DirBytes = ReadChain(Header.DirStart, std::numeric_limits<uint64_t>::max(), true,
                                                    "the directory", OwnerDirectory);
    ReadDirectory(DirBytes);
    if (Dir[0].Type != EntryRoot)
        Damaged("the first directory entry is not the root storage");

    // The mini FAT and the mini stream matter only when a small stream is
    // read; a fault in either is kept for that moment.
    try {
        const std::vector<uint8_t> MiniFatBytes =
            ReadChain(Header.MiniFatStart, std::numeric_limits<uint64_t>::max(), true, "the mini FAT", OwnerMiniFat);
        TByteCursor View(MiniFatBytes, "the mini FAT");
        MiniFat.resize(MiniFatBytes.size() / 4);
        for (uint32_t& Next : MiniFat)
            Next = View.U32();
        // The root's size need not be a whole number of mini sectors, and a
        // file cut short in its last sector may hold only part of the mini
        // stream: what is there is kept, and a small stream is refused only
        // when it needs bytes that are missing.
        MiniStream = ReadChain(Dir[0].Start, Dir[0].Size, true, "the mini stream", 1);
        MiniMark.assign(MiniStream.size() / MiniSectorSize + 1, 0);
        MiniOwner.assign(MiniStream.size() / MiniSectorSize + 1, OwnerNone);
    } catch (const Exception& E) {
        MiniFat.clear();
        MiniStream.clear();
        MiniError = E.what();
    }

    BuildForest();
    // With duplicate names the first in listing order is the one opened.
    for (uint32_t Index : Kids[0]) {
        const TDirEntry& E = Dir[Index];
        if (E.Type == EntryStorage) {
            Elements.push_back({E.Name, TStorageElementType::Storage, 0});
            RootStorages.emplace(E.Name, Index);
        } else {
            Elements.push_back({E.Name, TStorageElementType::Stream, E.Size});
            RootStreams.emplace(E.Name, Index);
        }
    }
}

std::vector<uint32_t> TCompoundFile::TImpl::SectorAsWords(uint32_t Sector) const
{
    // The last sector of a truncated file is read as far as it goes; the
    // missing entries count as free.
    std::vector<uint32_t> Words(SectorSize / 4, FreeSect);
    const size_t Offset = (size_t(Sector) + 1) * SectorSize;
    const size_t Available = std::min(SectorSize, Data.size() - Offset);
    TByteCursor View(std::span<const uint8_t>(Data).subspan(Offset, Available), "a FAT sector");
    for (size_t I = 0; I < Available / 4; ++I)
        Words[I] = View.U32();
    return Words;
}

void TCompoundFile::TImpl::ReadFat(const THeader& Header)
{
    DeclaredFatSectors = Header.FatSectors;
    // Only the FAT sectors that cover the sectors of the file are read: a
    // chain never gets past a sector outside the file, so the rest would be
    // dead weight, and this keeps the FAT no larger than a 128th of the file
    // whatever the header and the DIFAT claim. It also accepts files whose
    // writer listed FAT sectors far beyond the end of the file.
    const size_t PerSector = SectorSize / 4;
    const size_t Needed = (size_t(SectorCount) + PerSector - 1) / PerSector;
    const size_t Wanted = std::min<size_t>(DeclaredFatSectors, Needed);
    std::vector<uint32_t> FatSectors;
    FatSectors.reserve(Wanted);

    // A DIFAT that lists fewer FAT sectors than the header declares (a free
    // or end-of-chain entry, or a DIFAT chain that ends early) is accepted as
    // other readers accept it, and some writers declare absurd counts: the
    // FAT is as long as what is listed, and a chain that runs past it is
    // reported when it is read.
    bool Short = false;
    for (size_t I = 0; I < HeaderDifatCount && FatSectors.size() < Wanted; ++I) {
        const uint32_t S = Header.Difat[I];
        if (S > MaxRegSect) {
            Short = true;
            break;
        }
        FatSectors.push_back(S);
    }
    uint32_t Next = Header.DifatStart;
    while (!Short && FatSectors.size() < Wanted) {
        if (Next == EndOfChain || Next == FreeSect)
            break;
        if (Next >= SectorCount)
            Damaged(StrFmt("DIFAT chain leads to sector %u outside the file (%u sectors)", Next, SectorCount));
        if (SectorOwner[Next] == OwnerDifat)
            Damaged(StrFmt("DIFAT chain has a cycle at sector %u", Next));
        SectorOwner[Next] = OwnerDifat;
        const std::vector<uint32_t> Words = SectorAsWords(Next);
        for (size_t I = 0; I + 1 < Words.size() && FatSectors.size() < Wanted; ++I) {
            if (Words[I] > MaxRegSect) {
                Short = true;
                break;
            }
            FatSectors.push_back(Words[I]);
        }
        Next = Words.back();
    }
    ListedFatSectors = static_cast<uint32_t>(FatSectors.size());

    Fat.reserve(FatSectors.size() * PerSector);
    for (size_t I = 0; I < FatSectors.size(); ++I) {
        const uint32_t S = FatSectors[I];
        if (S >= SectorCount)
            Damaged(StrFmt("FAT sector %zu is sector %u, outside the file (%u sectors)", I, S, SectorCount));
        if (SectorOwner[S] == OwnerFat)
            Damaged(StrFmt("sector %u is listed twice as a FAT sector", S));
        if (SectorOwner[S] == OwnerDifat)
            Damaged(StrFmt("FAT sector %zu is sector %u, which is a DIFAT sector", I, S));
        SectorOwner[S] = OwnerFat;
        const std::vector<uint32_t> Words = SectorAsWords(S);
        Fat.insert(Fat.end(), Words.begin(), Words.end());
    }
}

// Follows a FAT chain from Start over Wanted bytes, or with ToChainEnd up to
// the end-of-chain mark (the directory and the mini FAT have no size of
// their own). Every sector is visited at most once per walk, so a cycle ends
// the walk at its first repeat.
template <typename F>
size_t TCompoundFile::TImpl::WalkChain(uint32_t Start, uint64_t Wanted, bool ToChainEnd, const std::string& What,
                                       uint32_t Owner, F&& Take) const
{
    size_t Done = 0;
    if (Wanted == 0)
        return Done;
    const uint32_t Walk = NewWalk();
    uint32_t S = Start;
    while (Done < Wanted) {
        if (S == EndOfChain) {
            if (ToChainEnd)
                break;
            Damaged(StrFmt("%s declares %llu bytes, but its FAT chain ends after %zu bytes", What.c_str(),
                           static_cast<unsigned long long>(Wanted), Done));
        }
        if (S == FreeSect || S == FatSect || S == DifSect)
            Damaged(StrFmt("FAT chain of %s runs into a %s sector after %zu bytes", What.c_str(),
                           S == FreeSect ? "free" : S == FatSect ? "FAT" : "DIFAT", Done));
        if (S >= SectorCount)
            Damaged(StrFmt("FAT chain of %s leads to sector %u outside the file (%u sectors)", What.c_str(), S,
                           SectorCount));
        if (SectorMark[S] == Walk)
            Damaged(StrFmt("FAT chain of %s has a cycle at sector %u", What.c_str(), S));
        if (SectorOwner[S] != OwnerNone && SectorOwner[S] != Owner)
            Damaged(StrFmt("FAT chain of %s runs into sector %u, which belongs to %s", What.c_str(), S,
                           OwnerName(SectorOwner[S]).c_str()));
        SectorMark[S] = Walk;
        SectorOwner[S] = Owner;

        const size_t Offset = (size_t(S) + 1) * SectorSize;
        const size_t Available = std::min(SectorSize, Data.size() - Offset);
        const size_t Count = static_cast<size_t>(std::min<uint64_t>(Available, Wanted - Done));
        Take(Offset, Count);
        Done += Count;
        if (Done >= Wanted)
            break;
        if (Available < SectorSize) {
            if (ToChainEnd)
                break;
            Damaged(StrFmt("%s declares %llu bytes, but the file ends after %zu of them", What.c_str(),
                           static_cast<unsigned long long>(Wanted), Done));
        }
        if (S >= Fat.size())
            Damaged(StrFmt("FAT chain of %s leads past the end of the FAT at sector %u (the DIFAT lists %u of %u FAT "
                           "sectors)",
                           What.c_str(), S, ListedFatSectors, DeclaredFatSectors));
        S = Fat[S];
    }
    return Done;
}

std::vector<uint8_t> TCompoundFile::TImpl::ReadChain(uint32_t Start, uint64_t Wanted, bool ToChainEnd,
                                                     const std::string& What, uint32_t Owner) const
{
    std::vector<uint8_t> Out;
    if (Wanted == 0)
        return Out;
    const uint64_t FileBytes = uint64_t(SectorCount) * SectorSize;
    Out.reserve(static_cast<size_t>(std::min(Wanted, FileBytes)));
    WalkChain(Start, Wanted, ToChainEnd, What, Owner, [&](size_t Offset, size_t Count) {
        Out.insert(Out.end(), Data.begin() + Offset, Data.begin() + Offset + Count);
    });
    return Out;
}

TCompoundFile::TStreamPlace TCompoundFile::TImpl::LocateEntry(uint32_t Index, std::vector<uint8_t>& Copy) const
{
    const TDirEntry& E = Dir[Index];
    if (E.Size < MiniCutoff) {
        Copy = ReadEntry(Index);
        return {false, 0, Copy.size()};
    }
    // The pieces are gathered as one extent while each starts where the last
    // ended; at the first that does not, what was gathered is copied out and
    // the rest of the walk copies too.
    const std::string What = "stream " + Quoted(E.Name);
    TStreamPlace Place{true, 0, 0};
    WalkChain(E.Start, E.Size, false, What, Index + 1, [&](size_t Offset, size_t Count) {
        if (Place.InPlace && Place.Size == 0)
            Place.Offset = Offset;
        else if (Place.InPlace && Offset != Place.Offset + Place.Size) {
            Place.InPlace = false;
            Copy.clear();
            Copy.reserve(static_cast<size_t>(std::min<uint64_t>(E.Size, Data.size())));
            Copy.insert(Copy.end(), Data.begin() + Place.Offset, Data.begin() + Place.Offset + Place.Size);
        }
        if (!Place.InPlace)
            Copy.insert(Copy.end(), Data.begin() + Offset, Data.begin() + Offset + Count);
        Place.Size += Count;
    });
    if (!Place.InPlace)
        Place.Offset = 0;
    return Place;
}

std::vector<uint8_t> TCompoundFile::TImpl::ReadMiniChain(uint32_t Start, uint64_t Wanted, const std::string& What,
                                                         uint32_t Owner) const
{
    std::vector<uint8_t> Out;
    if (Wanted == 0)
        return Out;
    if (!MiniError.empty())
        throw Exception(MiniError);
    // Wanted is below the cutoff, and a stream cannot hold more than the mini
    // stream it lives in.
    Out.reserve(static_cast<size_t>(std::min<uint64_t>(Wanted, MiniStream.size())));
    const uint32_t Walk = NewWalk();
    const size_t MiniSectors = (MiniStream.size() + MiniSectorSize - 1) / MiniSectorSize;
    uint32_t S = Start;
    while (Out.size() < Wanted) {
        if (S == EndOfChain)
            Damaged(StrFmt("%s declares %llu bytes, but its mini FAT chain ends after %zu bytes", What.c_str(),
                           static_cast<unsigned long long>(Wanted), Out.size()));
        if (S >= MiniSectors)
            Damaged(StrFmt("mini FAT chain of %s leads to mini sector %u outside the mini stream (%zu mini sectors)",
                           What.c_str(), S, MiniSectors));
        if (MiniMark[S] == Walk)
            Damaged(StrFmt("mini FAT chain of %s has a cycle at mini sector %u", What.c_str(), S));
        if (MiniOwner[S] != OwnerNone && MiniOwner[S] != Owner)
            Damaged(StrFmt("mini FAT chain of %s runs into mini sector %u, which belongs to %s", What.c_str(), S,
                           OwnerName(MiniOwner[S]).c_str()));
        MiniMark[S] = Walk;
        MiniOwner[S] = Owner;
        const size_t Offset = size_t(S) * MiniSectorSize;
        const size_t Available = std::min(MiniSectorSize, MiniStream.size() - Offset);
        const size_t Take = static_cast<size_t>(std::min<uint64_t>(Available, Wanted - Out.size()));
        Out.insert(Out.end(), MiniStream.begin() + Offset, MiniStream.begin() + Offset + Take);
        if (Out.size() >= Wanted)
            break;
        if (Available < MiniSectorSize)
            Damaged(StrFmt("%s declares %llu bytes, but the mini stream ends after %zu of them", What.c_str(),
                           static_cast<unsigned long long>(Wanted), Out.size()));
        if (S >= MiniFat.size())
            Damaged(StrFmt("mini FAT chain of %s leads past the end of the mini FAT at mini sector %u", What.c_str(),
                           S));
        S = MiniFat[S];
    }
    return Out;
}

std::vector<uint8_t> TCompoundFile::TImpl::ReadEntry(uint32_t Index) const
{
    const TDirEntry& E = Dir[Index];
    const std::string What = "stream " + Quoted(E.Name);
    if (E.Size < MiniCutoff)
        return ReadMiniChain(E.Start, E.Size, What, Index + 1);
    return ReadChain(E.Start, E.Size, false, What, Index + 1);
}

std::string TCompoundFile::TImpl::OwnerName(uint32_t Owner) const
{
    switch (Owner) {
    case OwnerDirectory:
        return "the directory";
    case OwnerMiniFat:
        return "the mini FAT";
    case OwnerFat:
        return "the FAT";
    case OwnerDifat:
        return "the DIFAT";
    case 1:
        return "the mini stream";
    default:
        return "stream " + Quoted(Dir[Owner - 1].Name);
    }
}

