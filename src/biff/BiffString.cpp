/*
 * Reads fixed fields, raw blocks and BIFF8 strings from a record body that may carry on in the
 * CONTINUE records after it. TContinuedReader keeps a cursor on the current body and asks its
 * callback for the next body whenever a read runs past the end; NextRecord throws when no next
 * body comes. ReadBiffStringBody reads in stored order: the optional run count and phonetic size,
 * then the characters through Chars, then the run and phonetic blocks.
 */
#include "BiffString.h"

#include "model/TextCodec.h"
#include "model/Exception.h"

#include <algorithm>

TContinuedReader::TContinuedReader(std::span<const uint8_t> Body, TNextBody Next, const char* Missing,
                                   const char* Context)
    : FCur(Body), FNext(std::move(Next)), FMissing(Missing), FMissingContext(Context)
{
}

bool TContinuedReader::TryNextRecord()
{
    if (!FNext)
        return false;
    const auto Next = FNext();
    if (!Next)
        return false;
    FCur = TByteCursor(*Next);
    return true;
}

void TContinuedReader::NextRecord()
{
    if (!TryNextRecord())
        throw Exception(FMissingContext ? std::string(FMissingContext) + " " + FMissing : std::string(FMissing));
}

uint8_t TContinuedReader::U8()
{
    // A loop, so that empty CONTINUE bodies are passed over.
    while (Left() == 0)
        NextRecord();
    return FCur.U8();
}

uint16_t TContinuedReader::U16()
{
    if (Left() >= 2)
        return FCur.U16();
    // Little-endian across the record break: one byte 0x34 left here and 0x12 opening the next
    // body give 0x1234.
    const uint8_t Lo = U8();
    return static_cast<uint16_t>(Lo | (U8() << 8));
}

uint32_t TContinuedReader::U32()
{
    if (Left() >= 4)
        return FCur.U32();
    const uint32_t Lo = U16();
    return Lo | (static_cast<uint32_t>(U16()) << 16);
}

void TContinuedReader::Block(size_t Count, std::string& Out)
{
    while (Count > 0) {
        if (Left() == 0)
            NextRecord();
        const auto Piece = FCur.Bytes(std::min(Count, Left()));
        Out.append(reinterpret_cast<const char*>(Piece.data()), Piece.size());
        Count -= Piece.size();
    }
}

bool TContinuedReader::Chars(size_t Count, bool Wide, std::string& Out)
{
    const size_t Start = Out.size();
    const size_t Width = Wide ? 2 : 1;
    // Fast path: the whole string stands in this record, so no width byte is read.
    if (Left() >= Count * Width) {
        const auto Piece = FCur.Bytes(Count * Width);
        Out.append(reinterpret_cast<const char*>(Piece.data()), Piece.size());
        return Wide;
    }
    // Pieces: an 8-bit string that meets a 16-bit piece becomes 16-bit as a
    // whole, the bytes read so far widened.
    bool StoredWide = Wide;
    Out.reserve(Start + Count * 2);
    bool First = true;
    while (Count > 0) {
        bool PieceWide = Wide;
        if (!First) {
            NextRecord();
            // An empty body has no width byte; continue calls NextRecord again.
            if (Left() == 0)
                continue;
            PieceWide = FCur.U8() == 1;
        }
        First = false;
        const size_t PieceWidth = PieceWide ? 2 : 1;
        // Example: 3 wide characters with 5 bytes left give Bytes 5 and N 2, so Count falls to 1.
        const size_t Bytes = std::min(Count * PieceWidth, Left());
        const size_t N = Bytes / PieceWidth;
        // An odd byte left at a record's end is dropped.
        const auto* P = FCur.Bytes(Bytes).data();
        // Earlier 8-bit bytes are widened in place: "ab" becomes "a\0b\0".
        if (PieceWide && !StoredWide) {
            std::string Widened;
            Widened.reserve((Out.size() - Start) * 2);
            for (size_t I = Start; I < Out.size(); ++I) {
                Widened += Out[I];
                Widened += '\0';
            }
            Out.resize(Start);
            Out += Widened;
            StoredWide = true;
        }
        // An 8-bit piece joining a 16-bit result gets a zero high byte after each character.
        if (StoredWide && !PieceWide) {
            for (size_t I = 0; I < N; ++I) {
                Out += static_cast<char>(P[I]);
                Out += '\0';
            }
        } else {
            Out.append(reinterpret_cast<const char*>(P), N * PieceWidth);
        }
        Count -= N;
    }
    return StoredWide;
}

bool IsLegalStringOptions(uint8_t Options)
{
    // Only bits 0, 2 and 3 may be set: 0x09 is legal, 0x02 is not.
    return (Options & ~0x0D) == 0;
}

void ReadBiffStringBody(TContinuedReader& Reader, uint16_t CharCount, uint8_t Options, TBiffString& Out)
{
    Out.CharCount = CharCount;
    Out.RunCount = 0;
    Out.ExtSize = 0;
    Out.Chars.clear();
    Out.Runs.clear();
    Out.Phonetic.clear();
    if (Options & 0x08)
        Out.RunCount = Reader.U16();
    if (Options & 0x04)
        Out.ExtSize = Reader.U32();
    const bool Wide = Reader.Chars(CharCount, (Options & 1) != 0, Out.Chars);
    // Bit 0 reports the stored width, which may be wider than the option byte said.
    Out.Options = static_cast<uint8_t>(Wide ? Options | 1 : Options);
    if (Options & 0x08)
        Reader.Block(size_t{Out.RunCount} * 4, Out.Runs);
    if (Options & 0x04)
        Reader.Block(Out.ExtSize, Out.Phonetic);
}

std::string BiffCharsToUtf8(std::string_view Chars, bool Wide)
{
    const auto* Data = reinterpret_cast<const uint8_t*>(Chars.data());
    return Wide ? Utf16LeToUtf8(Data, Chars.size()) : Latin1ToUtf8(Data, Chars.size());
}
