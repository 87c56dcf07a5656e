#include "SST.h"

#include "Exception.h"
#include "TextCodec.h"
#include "XLSUtils.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <string_view>

namespace {
constexpr size_t MinSlots = 2048;

// A key's home slot takes all its bits through an odd multiplier drawn once
// per run, so that texts made to agree in a few bits of their keys do not
// pile up in one run of slots: that would need whole keys alike.
const uint64_t SlotMix =
    (static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull) |
    1;
} // namespace

size_t TSST2::HomeSlot(uint32_t Key) const
{
    return static_cast<size_t>((Key * SlotMix) >> FSlotShift);
}

uint32_t TSST2::KeyOf(const uint8_t* Chars, size_t Len)
{
    return static_cast<uint32_t>(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(Chars), Len)));
}

void TSST2::Rehash(size_t Slots)
{
    FSlots.assign(Slots, TSlot{0, -1});
    FSlotShift = 64 - static_cast<unsigned>(std::countr_zero(Slots));
    for (size_t I = 0; I < FIndexed; ++I)
        Link(static_cast<int>(I));
}

int TSST2::FindLinked(uint32_t Key, uint8_t Options, const uint8_t* Chars, size_t Len) const
{
    if (FSlots.empty())
        return -1;
    const size_t Mask = FSlots.size() - 1;
    for (size_t S = HomeSlot(Key);; S = (S + 1) & Mask) {
        const TSlot Slot = FSlots[S];
        if (Slot.Index < 0)
            return -1;
        if (Slot.Key != Key)
            continue;
        const TRec& R = Rec(static_cast<size_t>(Slot.Index));
        if ((R.Options & 1) == (Options & 1) && CharBytes(R) == Len &&
            (Len == 0 || std::memcmp(R.Bytes, Chars, Len) == 0))
            return Slot.Index;
    }
}

void TSST2::Place(uint32_t Key, int Index)
{
    const size_t Mask = FSlots.size() - 1;
    size_t S = HomeSlot(Key);
    while (FSlots[S].Index >= 0)
        S = (S + 1) & Mask;
    FSlots[S] = TSlot{Key, Index};
}

// Entries are linked in index order, and one equal to an entry already
// linked is left out: a lookup finds the first of equal entries, so each
// text stands in the index once (a table of many equal strings costs no
// walk through all of them).
void TSST2::Link(int Index)
{
    const TRec& R = Rec(static_cast<size_t>(Index));
    if (FindLinked(R.Key, R.Options, R.Bytes, CharBytes(R)) < 0)
        Place(R.Key, Index);
}

int TSST2::AppendRec(uint8_t Options, const uint8_t* Chars, size_t Len, std::span<const uint8_t> Runs,
                     std::span<const uint8_t> Ext, std::optional<uint32_t> Key)
{
    const size_t Width = (Options & 1) ? 2 : 1;
    if (Len % Width != 0 || Len / Width > UINT32_MAX || Runs.size() % 4 != 0 || Runs.size() / 4 > UINT32_MAX ||
        Ext.size() > UINT32_MAX)
        throw Exception(StrFmt("Shared string of %zu character bytes does not fit its options (%.2X)", Len, Options));
    // The bytes first, where they stay; then the entry, counted last, so
    // that a thread handing out entries sees only finished ones.
    const size_t Total = Len + Runs.size() + Ext.size();
    if (Total > FBlockLeft) {
        const size_t Size = std::max(FNextBlock, Total);
        FBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(Size));
        FBlockPos = FBlocks.back().get();
        FBlockLeft = Size;
        FNextBlock = std::min<size_t>(FNextBlock * 2, size_t(1) << 20);
    }
    TRec R{};
    R.Bytes = FBlockPos;
    R.CharCount = static_cast<uint32_t>(Len / Width);
    R.RunCount = static_cast<uint32_t>(Runs.size() / 4);
    R.ExtSize = static_cast<uint32_t>(Ext.size());
    R.Key = Key.value_or(0);
    R.Keyed = Key.has_value();
    R.Options = Options;
    if (Len > 0)
        std::memcpy(FBlockPos, Chars, Len);
    if (!Runs.empty())
        std::memcpy(FBlockPos + Len, Runs.data(), Runs.size());
    if (!Ext.empty())
        std::memcpy(FBlockPos + Len + Runs.size(), Ext.data(), Ext.size());
    FBlockPos += Total;
    FBlockLeft -= Total;
    if (FEntries.size() >= static_cast<size_t>(INT32_MAX))
        throw Exception("The shared string table holds too many strings");
    FEntries.push_back(R);
    return Count() - 1;
}

void TSST2::IndexPending()
{
    const size_t N = FEntries.size();
    if (FIndexed == N)
        return;
    const size_t From = FIndexed;
    for (size_t I = From; I < N; ++I) {
        TRec& R = Rec(I);
        if (!R.Keyed) {
            R.Key = KeyOf(R.Bytes, CharBytes(R));
            R.Keyed = true;
        }
    }
    FIndexed = N;
    // Twice as many slots as entries, a power of two, so that a probe for a
    // text that is not there ends in a few neighbouring slots; the index
    // only grows until Clear.
    size_t Slots = FSlots.empty() ? MinSlots : FSlots.size();
    while (Slots < 2 * N)
        Slots *= 2;
    if (FSlots.size() != Slots) {
        Rehash(Slots);
    } else {
        for (size_t I = From; I < N; ++I)
            Link(static_cast<int>(I));
    }
}

int TSST2::FindOrAdd(uint8_t Options, const uint8_t* Chars, size_t Len)
{
    const uint32_t Key = KeyOf(Chars, Len);
    IndexPending();
    const int Found = FindLinked(Key, Options, Chars, Len);
    if (Found >= 0)
        return Found;
    const int Index = AppendRec(Options, Chars, Len, {}, {}, Key);
    // Known to be the only entry with its text: placed without the lookup
    // Link would make, unless the index is due to grow first.
    const size_t Count = static_cast<size_t>(Index) + 1;
    if (FSlots.size() >= 2 * Count) {
        Place(Key, Index);
        FIndexed = Count;
    }
    return Index;
}

int TSST2::AddString(std::string_view Text)
{
    return FindOrAdd(0x00, reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
}

int TSST2::AddWideString(std::u16string_view Text)
{
    std::vector<uint8_t> Bytes(Text.size() * 2);
    for (size_t I = 0; I < Text.size(); ++I) {
        Bytes[2 * I] = static_cast<uint8_t>(Text[I] & 0xFF);
        Bytes[2 * I + 1] = static_cast<uint8_t>(Text[I] >> 8);
    }
    return FindOrAdd(0x01, Bytes.data(), Bytes.size());
}

int TSST2::Append(uint8_t Options, std::span<const uint8_t> Chars, std::span<const uint8_t> Runs,
                  std::span<const uint8_t> Ext)
{
    return AppendRec(Options, Chars.data(), Chars.size(), Runs, Ext);
}

void TSST2::ThrowIndex(int Index) const
{
    throw Exception(StrFmt("SST index out of range (%d:%d)", Index, Count()));
}

std::string TSST2::GetString(int Index) const
{
    if (Index < 0 || Index >= Count())
        return std::string();
    const TRec& R = Rec(static_cast<size_t>(Index));
    const uint8_t* Chars = R.Bytes;
    if (R.Options & 1)
        return Utf16LeToUtf8(Chars, CharBytes(R));
    return CodepageToUtf8(FCodepage, Chars, R.CharCount);
}

TSST2::TEntry TSST2::Entry(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(StrFmt("SST index out of range (%d:%d)", Index, Count()));
    const TRec& R = Rec(static_cast<size_t>(Index));
    const uint8_t* P = R.Bytes;
    const size_t CharLen = CharBytes(R);
    const size_t RunLen = size_t(R.RunCount) * 4;
    return TEntry{static_cast<uint16_t>(StrHash(P, CharLen)),
                  R.CharCount,
                  R.Options,
                  R.RunCount,
                  R.ExtSize,
                  {P, CharLen},
                  {P + CharLen, RunLen},
                  {P + CharLen + RunLen, R.ExtSize}};
}

void TSST2::Clear()
{
    FEntries.clear();
    FBlocks.clear();
    FBlockPos = nullptr;
    FBlockLeft = 0;
    FNextBlock = 4096;
    FSlots.clear();
    FIndexed = 0;
}
