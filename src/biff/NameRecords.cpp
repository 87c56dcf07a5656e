// Defined names and external references: NAME, SUPBOOK, EXTERNNAME,
// EXTERNSHEET and EXTERNCOUNT, in the BIFF8 layouts and the older ones.
#include "NameRecords.h"

#include "BiffRecords.h"
#include "BiffString.h"
#include "ReadContext.h"
#include "RecordHandlers.h"
#include "formula/Names.h"
#include "model/Tabulon.h"
#include "model/TextCodec.h"

#include <algorithm>

namespace {

// The EXTERNSHEET list BIFF2 to BIFF5 records belong to: BIFF5 sheets keep
// their own, the globals theirs; BIFF2 to BIFF4 files have one list.
int EarlySubstream(TReadContext& Ctx)
{
    return Ctx.Version() == xvExcel50 && Ctx.HasSheet() ? Ctx.SheetIndex : -1;
}

std::string EarlyText(TReadContext& Ctx, std::span<const uint8_t> Bytes)
{
    return Ctx.Text().Decode(Bytes);
}

// A BIFF8 string whose count has been read: flag byte (bit 0: 16-bit
// characters), then the characters, possibly carried on in CONTINUE records.
std::string ReadChars(TContinuedReader& Reader, size_t Count)
{
    const uint8_t Flags = Reader.U8();
    std::string Chars;
    const bool Wide = Reader.Chars(Count, (Flags & 1) != 0, Chars);
    return BiffCharsToUtf8(Chars, Wide);
}

TContinuedReader ContinuedReader(TReadContext& Ctx, const TBiffRecord& R, const char* Name)
{
    return TContinuedReader(R.Body, [&Ctx] { return Ctx.NextContinue(); },
                            "record ends early: it carries on in no CONTINUE record", Name);
}

void RecEXTERNCOUNT(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 2)
        return;
    Ctx.Owner.NameDefs().ExternCount = C.U16("the count");
}

// BIFF8: a count (2), then per REF entry the SUPBOOK index, first and last
// sheet (2 each). BIFF2 to BIFF5: one entry per record, a character count
// (1) and the encoded text: 0x03 and a sheet name of this workbook (the count
// leaves the 0x03 out), 0x02 the sheet itself, 0x04 this workbook, 0x3A
// add-in functions, else the encoded name of another workbook.
void RecEXTERNSHEET(TReadContext& Ctx, const TBiffRecord& R)
{
    // Only a BIFF5 sheet's own list stays within its sheet.
    if (EarlySubstream(Ctx) < 0)
        Ctx.BeforeSharedChange();
    TNameDefs& Names = Ctx.Owner.NameDefs();
    if (Ctx.Version() >= xvExcel97) {
        TContinuedReader Reader = ContinuedReader(Ctx, R, "EXTERNSHEET");
        const uint16_t Count = Reader.U16();
        for (uint16_t I = 0; I < Count; ++I) {
            const uint16_t SupBook = Reader.U16();
            const uint16_t First = Reader.U16();
            const uint16_t Last = Reader.U16();
            Names.AddExternSheet(SupBook, First, true, Last);
        }
        return;
    }
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 2)
        return;
    const size_t Count = C.U8("the character count");
    TEarlyExternSheet Entry;
    const uint8_t Type = C.U8("the type");
    if (Type == 0x03) {
        Entry.Kind = TEarlyExternSheet::OwnSheet;
        Entry.Text = EarlyText(Ctx, C.Bytes(std::min(Count, C.Remaining())));
    } else if (Count == 1 && Type == 0x02) {
        Entry.Kind = TEarlyExternSheet::ThisSheet;
    } else if (Count == 1 && Type == 0x04) {
        Entry.Kind = TEarlyExternSheet::OwnBook;
    } else if (Count == 1 && Type == 0x3A) {
        Entry.Kind = TEarlyExternSheet::AddIn;
    } else {
        Entry.Kind = TEarlyExternSheet::OtherBook;
        C.Seek(1);
        Entry.Text = EarlyText(Ctx, C.Bytes(std::min(Count, C.Remaining())));
    }
    Names.AddEarlyExternSheet(EarlySubstream(Ctx), std::move(Entry));
}

// Sheet count (2), then either the marker of this workbook (0x01 0x04) or of
// add-in functions (0x01 0x3A), or the encoded name of another workbook (or
// a DDE or OLE link) and the names of its sheets, each a BIFF8 string with a
// 16-bit count.
void RecSUPBOOK(TReadContext& Ctx, const TBiffRecord& R)
{
    if (Ctx.Version() < xvExcel97 || R.Body.size() < 4)
        return;
    TNameDefs& Names = Ctx.Owner.NameDefs();
    if (R.Body.size() == 4 && R.Body[2] == 0x01 && (R.Body[3] == 0x04 || R.Body[3] == 0x3A)) {
        Names.AddSupBook(std::string{'\x01', static_cast<char>(R.Body[3])}, nullptr);
        return;
    }
    TContinuedReader Reader = ContinuedReader(Ctx, R, "SUPBOOK");
    const uint16_t SheetCount = Reader.U16();
    const uint16_t PathCount = Reader.U16();
    const std::string Path = ReadChars(Reader, PathCount);
    std::vector<std::string> Sheets;
    for (uint16_t I = 0; I < SheetCount; ++I) {
        const uint16_t N = Reader.U16();
        Sheets.push_back(ReadChars(Reader, N));
    }
    Names.AddSupBook(Path, &Sheets);
}

// BIFF8: options (2), 4 bytes, name count (1), the name (flag byte,
// characters), then for a plain name (options 0 or 1) a token count (2) and
// the tokens, for a DDE or OLE link the rest of the record. BIFF5: options
// (2), 4 bytes, count (1), 8-bit name, token count (2), tokens; BIFF3/BIFF4:
// options (2), count (1), name, token count (2), tokens; BIFF2: count (1),
// name. Names of BIFF2 to BIFF5 belong to the last EXTERNSHEET entry.
void RecEXTERNNAME(TReadContext& Ctx, const TBiffRecord& R)
{
    if (EarlySubstream(Ctx) < 0)
        Ctx.BeforeSharedChange();
    const TExcelVersion V = Ctx.Version();
    TNameDefs& Names = Ctx.Owner.NameDefs();
    TByteCursor C = R.Cursor();
    if (V >= xvExcel97) {
        // An external name belongs to the SUPBOOK before it; without one it
        // names nothing a formula can reach, and is skipped.
        if (Names.SupBookCount() == 0)
            return;
        // A record too short for its fields still takes its place among the
        // SUPBOOK's names, with what it holds.
        if (C.Remaining() < 8) {
            Names.AddExternName(C.Remaining() >= 2 ? C.U16() : 0, std::string(), {});
            return;
        }
        const uint16_t Options = C.U16();
        C.Skip(4);
        const size_t Count = C.U8();
        const uint8_t Flags = C.U8();
        const size_t Bytes = std::min((Flags & 1) ? 2 * Count : Count, C.Remaining());
        const auto Chars = C.Bytes((Flags & 1) ? Bytes & ~size_t(1) : Bytes, "the name");
        const std::string Name =
            (Flags & 1) ? Utf16LeToUtf8(Chars.data(), Chars.size()) : Latin1ToUtf8(Chars.data(), Chars.size());
        std::span<const uint8_t> Data;
        if (Options <= 1 && C.Remaining() >= 2) {
            const size_t Tokens = C.U16();
            Data = C.Bytes(std::min(Tokens, C.Remaining()));
        } else {
            Data = C.Rest();
        }
        Names.AddExternName(Options, Name, Data);
        return;
    }
    // As above, a short record keeps its place with what it holds.
    uint16_t Options = 0;
    if (V >= xvExcel30 && C.Remaining() >= 2) {
        Options = C.U16();
        if (V == xvExcel50)
            C.Skip(std::min<size_t>(4, C.Remaining()));
    }
    const size_t Count = C.Remaining() >= 1 ? C.U8() : 0;
    std::string Name = EarlyText(Ctx, C.Bytes(std::min(Count, C.Remaining())));
    // Older writers put a control character before the name.
    while (!Name.empty() && static_cast<unsigned char>(Name[0]) < 0x20)
        Name.erase(0, 1);
    std::span<const uint8_t> Data;
    if (V >= xvExcel30 && C.Remaining() >= 2) {
        const size_t Tokens = C.U16();
        Data = C.Bytes(std::min(Tokens, C.Remaining()));
    }
    const int Substream = EarlySubstream(Ctx);
    if (Names.EarlyExternSheets(Substream).empty())
        return;
    Names.AddEarlyExternName(Substream, Options, Name, Data);
}

// BIFF8 and BIFF5: options (2), shortcut (1), name count (1), token count
// (2), the word kept as Reserved (2), sheet (2: 0 workbook-wide, else the
// 1-based sheet), four text counts (4), the name (BIFF8: flag byte, then the
// characters; BIFF5: 8-bit), the tokens, then the values of their array
// constants and the four texts. BIFF3/BIFF4 (0x0218): options (2), shortcut
// (1), name count (1), token count (2), name, tokens. BIFF2: options (1), 2
// bytes, name count (1), token count (1), name, tokens.
void RecNAME(TReadContext& Ctx, const TBiffRecord& R)
{
    const TExcelVersion V = Ctx.Version();
    TByteCursor C = R.Cursor();
    uint16_t Options = 0, Reserved = 0, Sheet = 0;
    size_t NameCount = 0, TokenCount = 0;
    std::string Name;
    std::span<const uint8_t> Tokens, Extra;
    // Formulas name defined names by their position, so a record too short
    // for its fields still takes its place: with the name and the tokens it
    // holds (cut tokens show as such where the definition is decoded).
    const auto Read = [&] {
        if (V <= xvExcel21 && R.Id == brNAME) {
            if (C.Remaining() < 5)
                return;
            Options = C.U8();
            C.Skip(2);
            NameCount = C.U8();
            TokenCount = C.U8();
        } else {
            if (C.Remaining() < 6)
                return;
            Options = C.U16();
            C.Skip(1);
            NameCount = C.U8();
            TokenCount = C.U16();
            if (V >= xvExcel50) {
                if (C.Remaining() < 8)
                    return;
                Reserved = C.U16();
                Sheet = C.U16();
                C.Skip(4);
            }
        }
        if (V >= xvExcel97) {
            if (C.Remaining() < 1)
                return;
            const uint8_t Flags = C.U8("the name's flags");
            const size_t Bytes = std::min((Flags & 1) ? 2 * NameCount : NameCount, C.Remaining());
            const auto Chars = C.Bytes((Flags & 1) ? Bytes & ~size_t(1) : Bytes, "the name");
            Name = (Flags & 1) ? Utf16LeToUtf8(Chars.data(), Chars.size()) : Latin1ToUtf8(Chars.data(), Chars.size());
        } else {
            Name = EarlyText(Ctx, C.Bytes(std::min(NameCount, C.Remaining()), "the name"));
        }
        Tokens = C.Bytes(std::min(TokenCount, C.Remaining()), "the name's formula");
        Extra = C.Rest();
    };
    Read();

    TNameDefs& Names = Ctx.Owner.NameDefs();
    const int Index = Names.AddName(Options, Reserved, Sheet, Name, Tokens, V);
    TWorkbookName& Added = Names.Name(Index);
    Added.Extra.assign(Extra.begin(), Extra.end());
    TAreaName& Item = Ctx.Owner.AreaNames().Add();
    Item.StoreAreaName(NameDisplayText(Added));
    Item.Options = Options;
    Item.TabIndex = Sheet;
    Item.SetDefinition(Tokens, V, Extra);
    Item.Link(&Added);
}

} // namespace

std::span<const TRecordHandler> NameHandlers()
{
    static const TRecordHandler Rows[] = {
        // BIFF5 sheets keep their own EXTERNSHEET list; the handlers tell
        // the reach of any other list themselves. Nothing reads the count.
        {brEXTERNCOUNT, RecEXTERNCOUNT, TNeeds::Nothing, TReach::Sheet},
        {brEXTERNSHEET, RecEXTERNSHEET, TNeeds::Nothing, TReach::Sheet},
        {brSUPBOOK, RecSUPBOOK, TNeeds::Nothing},
        {brEXTERNNAME, RecEXTERNNAME, TNeeds::Nothing, TReach::Sheet},
        {brEXTERNNAME3, RecEXTERNNAME, TNeeds::Nothing, TReach::Sheet},
        {brNAME, RecNAME, TNeeds::Nothing},
        {brNAME3, RecNAME, TNeeds::Nothing},
    };
    return Rows;
}
