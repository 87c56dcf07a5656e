// Cell value records: blanks, numbers, texts, Boolean and error constants,
// formulas with their cached results, and the used area.
#include "CellRecords.h"

#include "BiffRecords.h"
#include "BiffString.h"
#include "ReadContext.h"
#include "RecordHandlers.h"
#include "model/Exception.h"
#include "model/Tabulon.h"
#include "model/TextCodec.h"
#include "model/XLSUtils.h"

#include <cstring>

double DecodeRK(uint32_t RK)
{
    double Value;
    if (RK & 2) {
        Value = static_cast<double>(static_cast<int32_t>(RK & ~3u) >> 2);
    } else {
        const uint64_t Bits = static_cast<uint64_t>(RK & ~3u) << 32;
        std::memcpy(&Value, &Bits, sizeof Value);
    }
    return (RK & 1) ? Value / 100 : Value;
}

namespace {

constexpr uint8_t tExp = 0x01;

struct TCellHeader {
    int Row;
    int Col;
    int Format;
};

// Text as a cell record holds it: 8-bit characters, or UTF-16LE bytes. The
// bytes are those of the record, or Own when they had to be put together.
struct TCellText {
    bool Wide = false;
    std::string_view Bytes;
    std::string Own;
};

// A record too short for the whole header: read field by field, so that the
// message names the missing field.
[[gnu::noinline]] TCellHeader ReadShortCellHeader(TByteCursor& C)
{
    TCellHeader H;
    H.Row = C.U16("the row");
    H.Col = C.U16("the column");
    H.Format = C.U16("the format index");
    return H;
}

inline TCellHeader ReadCellHeader(TReadContext&, TByteCursor& C)
{
    if (C.Remaining() < 6) [[unlikely]]
        return ReadShortCellHeader(C);
    const uint8_t* P = C.Bytes(6).data();
    return {LoadLE16(P), LoadLE16(P + 2), LoadLE16(P + 4)};
}

// BIFF2 cells: row (2), column (2, low byte used), three attribute bytes.
// In a file with XF records, bits 0-5 of the first attribute byte are the
// cell's XF index, 63 meaning the one of the IXFE record before the cell.
// A file without XF records formats each cell by its attributes alone: each
// different set of attributes becomes one format.
TCellHeader ReadCellHeader2(TReadContext& Ctx, TByteCursor& C)
{
    TCellHeader H;
    H.Row = C.U16("the row");
    H.Col = C.U16("the column") & 0xFF;
    const auto Bytes = C.Bytes(3, "the cell attributes");
    const uint8_t Attributes[3] = {Bytes[0], Bytes[1], Bytes[2]};
    TCellReadState& State = Ctx.Cells;
    if (Ctx.Globals.XFRecords > 0) {
        H.Format = (Attributes[0] & 0x3F) == 63 ? State.Ixfe : Attributes[0] & 0x3F;
        return H;
    }
    const uint32_t Key = (Attributes[0] & 0xC0u) | Attributes[1] << 8 | Attributes[2] << 16;
    TCellFormats& Formats = Ctx.Owner.Formats();
    const auto [It, Added] = State.AttributeFormats.try_emplace(Key, 0);
    if (Added) {
        // Format 0 stays the default one, as in files with XF records.
        if (Formats.Count() == 0)
            Formats.Add();
        It->second = Formats.Count();
        Formats.Add().LoadCellAttributes2(Attributes);
    }
    H.Format = It->second;
    return H;
}

// IXFE (BIFF2): the XF index (2) of the next cell whose attributes say 63.
void RecIXFE(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (C.Remaining() >= 2)
        Ctx.Cells.Ixfe = C.U16("the XF index");
}
// BLANK, NUMBER and BOOLERR differ between BIFF2 and later versions only in
// their cell header.
using THeaderReader = TCellHeader (*)(TReadContext&, TByteCursor&);

// The 8 bytes of a formula's cached result: a double, unless bytes 6 and 7
// are both 0xFF; then byte 0 gives the kind (0 text in a following STRING
// record, 1 Boolean and 2 error with the value in byte 2, 3 empty text).
struct TFormulaResult {
    uint8_t Bytes[8];
    bool IsNumber(bool Biff5Layout) const
    {
        return !(Bytes[6] == 0xFF && Bytes[7] == 0xFF && (!Biff5Layout || Bytes[0] < 4));
    }
    double Number() const { return LoadLEF64(Bytes); }
};

TFormulaResult ReadFormulaResult(TByteCursor& C)
{
    TFormulaResult R;
    const auto B = C.Bytes(8, "the cached result");
    std::memcpy(R.Bytes, B.data(), 8);
    return R;
}


// DIMENSIONS: first row, last row + 1, first column, last column + 1; the row
// fields are 32-bit in BIFF8. A BIFF8 file carrying the short form (some
// writers mix versions) is read by its length.
void RecDIMENSIONS(TReadContext& Ctx, const TBiffRecord& R)
{
    // The used area is a hint the model can do without: a record too short
    // for it (some writers leave it empty) is skipped.
    if (R.Length < 8)
        return;
    TByteCursor C = R.Cursor();
    uint32_t FirstRow, LastRow;
    if (Ctx.Version() == xvExcel97 && R.Length >= 12) {
        FirstRow = C.U32("the first row");
        LastRow = C.U32("the last row");
    } else {
        FirstRow = C.U16("the first row");
        LastRow = C.U16("the last row");
    }
    const uint16_t FirstCol = C.U16("the first column");
    const uint16_t LastCol = C.U16("the last column");
    TSheet& S = Ctx.Sheet();
    S.UsedFirstRow = static_cast<uint16_t>(FirstRow);
    S.UsedLastRow = static_cast<uint16_t>(LastRow > 0 ? LastRow - 1 : 0);
    S.UsedFirstCol = FirstCol;
    S.UsedLastCol = static_cast<uint16_t>(LastCol > 0 ? LastCol - 1 : 0);
}

template <THeaderReader ReadHeader> void RecBLANK(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadHeader(Ctx, C);
    Ctx.Sheet().WriteBlank(H.Col, H.Row, H.Format);
}

// MULBLANK: row, first column, one format index per cell, last column (not
// used). A record too short for its row and columns stores nothing.
void RecMULBLANK(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 6)
        return;
    TByteCursor C = R.Cursor();
    const int Row = C.U16("the row");
    const int Col = C.U16("the first column");
    const size_t Count = (R.Length - 6u) / 2;
    TSheet& S = Ctx.Sheet();
    for (size_t I = 0; I < Count; ++I)
        S.WriteBlank(Col + static_cast<int>(I), Row, C.U16("a format index"));
}

template <THeaderReader ReadHeader> void RecNUMBER(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadHeader(Ctx, C);
    Ctx.Sheet().WriteNumber(H.Col, H.Row, H.Format, C.F64("the number"));
}

void RecINTEGER2(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadCellHeader2(Ctx, C);
    Ctx.Sheet().WriteNumber(H.Col, H.Row, H.Format, C.U16("the integer"));
}

void RecRK(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadCellHeader(Ctx, C);
    Ctx.Sheet().WriteNumber(H.Col, H.Row, H.Format, DecodeRK(C.U32("the RK value")));
}

// MULRK: row, first column, then per cell a format index (2) and an RK value
// (4), then the last column (not used).
void RecMULRK(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 6)
        return;
    TByteCursor C = R.Cursor();
    const int Row = C.U16("the row");
    const int Col = C.U16("the first column");
    const size_t Count = (R.Length - 6u) / 6;
    TSheet& S = Ctx.Sheet();
    for (size_t I = 0; I < Count; ++I) {
        const int Format = C.U16("a format index");
        S.WriteNumber(Col + static_cast<int>(I), Row, Format, DecodeRK(C.U32("an RK value")));
    }
}

// LABEL and RSTRING since BIFF3: character count (2) at 6, then the text.
// BIFF8 writes a BIFF8 string there (option byte, the characters, runs and a
// phonetic block, which are not kept). Older versions write the 8-bit
// characters in the workbook's code page; some writers of older versions
// still put a BIFF8 option byte (0 or 1) in front, which is taken as such
// when the record's length fits it exactly.
void ReadCellText(TReadContext& Ctx, TByteCursor& C, TCellText& Text)
{
    const uint16_t Count = C.U16("the character count");
    if (Ctx.Version() == xvExcel97) {
        if (Count == 0 && C.AtEnd())
            return;
        const uint8_t Options = C.U8("the string options");
        TContinuedReader Reader(C.Rest(), nullptr, "ends early: the text is cut off", C.Context());
        TBiffString S;
        ReadBiffStringBody(Reader, Count, static_cast<uint8_t>(Options & 0x0D), S);
        Text.Wide = S.Wide();
        Text.Own = std::move(S.Chars);
        Text.Bytes = Text.Own;
        return;
    }
    const size_t Left = C.Remaining();
    if (Count != 0 && Left >= 1) {
        TByteCursor Probe = C;
        const uint8_t Flag = Probe.U8();
        if (Flag == 1 && Left == 1 + 2u * Count) {
            C.Skip(1);
            Text.Wide = true;
        } else if (Flag == 0 && Left == 1u + Count) {
            C.Skip(1);
        }
    }
    const auto Bytes = C.Bytes(Text.Wide ? 2u * Count : Count, "the text");
    Text.Bytes = std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
}

std::string CellTextToUtf8(const TReadContext& Ctx, bool Wide, std::string_view Bytes)
{
    const auto* Data = reinterpret_cast<const uint8_t*>(Bytes.data());
    return Wide ? Utf16LeToUtf8(Data, Bytes.size()) : Ctx.Text().Decode(Data, Bytes.size());
}

void WriteCellText(TReadContext& Ctx, const TCellHeader& H, const TCellText& Text)
{
    TSheet& S = Ctx.Sheet();
    if (!Text.Wide) {
        S.WriteString(H.Col, H.Row, H.Format, Text.Bytes);
        return;
    }
    std::u16string Wide(Text.Bytes.size() / 2, u'\0');
    for (size_t I = 0; I < Wide.size(); ++I)
        Wide[I] = static_cast<char16_t>(LoadLE16(reinterpret_cast<const uint8_t*>(Text.Bytes.data()) + 2 * I));
    S.WriteWideString(H.Col, H.Row, H.Format, Wide);
}

void RecLABEL(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadCellHeader(Ctx, C);
    TCellText Text;
    ReadCellText(Ctx, C, Text);
    WriteCellText(Ctx, H, Text);
}

void RecLABEL2(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadCellHeader2(Ctx, C);
    const uint8_t Count = C.U8("the character count");
    const auto Bytes = C.Bytes(Count, "the text");
    Ctx.Sheet().WriteString(H.Col, H.Row, H.Format,
                               std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

void RecLABELSST(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadCellHeader(Ctx, C);
    Ctx.Sheet().WriteSSTString(H.Col, H.Row, H.Format, static_cast<int32_t>(C.U32("the string index")));
}

// BOOLERR: value (1), kind (1): 0 Boolean, otherwise an error code.
template <THeaderReader ReadHeader> void RecBOOLERR(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const TCellHeader H = ReadHeader(Ctx, C);
    const uint8_t Value = C.U8("the value");
    const uint8_t Kind = C.U8("the value kind");
    if (Kind == 0)
        Ctx.Sheet().WriteBoolean(H.Col, H.Row, H.Format, Value != 0);
    else
        Ctx.Sheet().WriteError(H.Col, H.Row, H.Format, ErrorCodeToCellError(Value));
}

// The text of a STRING record (a formula's text result). BIFF8 writes a BIFF8
// string, which may carry on in CONTINUE records; older versions write the
// 8-bit characters, with the same tolerance for a leading option byte as
// LABEL.
std::string ReadStringRecord(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (R.Id == brSTRING2) {
        const uint8_t Count = C.U8("the character count");
        return Ctx.Text().Decode(C.Bytes(Count, "the text"));
    }
    if (Ctx.Version() == xvExcel97) {
        const uint16_t Count = C.U16("the character count");
        if (Count == 0 && C.AtEnd())
            return {};
        const uint8_t Options = C.U8("the string options");
        // Plain characters standing whole in the record are decoded where
        // they stand.
        const bool Wide = (Options & 1) != 0;
        if ((Options & 0x0C) == 0 && C.Remaining() >= (Wide ? 2u : 1u) * Count) {
            const auto Chars = C.Bytes((Wide ? 2u : 1u) * Count);
            return CellTextToUtf8(Ctx, Wide, std::string_view(reinterpret_cast<const char*>(Chars.data()), Chars.size()));
        }
        TContinuedReader Reader(C.Rest(), [&Ctx] { return Ctx.NextContinue(); },
                                "STRING record ends early: the text carries on in no CONTINUE record");
        TBiffString S;
        ReadBiffStringBody(Reader, Count, static_cast<uint8_t>(Options & 0x0D), S);
        return CellTextToUtf8(Ctx, S.Wide(), S.Chars);
    }
    TCellText Text;
    ReadCellText(Ctx, C, Text);
    return CellTextToUtf8(Ctx, Text.Wide, Text.Bytes);
}

// TABLE: the cells of a data table (first and last row (2 each), first and
// last column (1 each)), option flags (2), the row input cell and the column
// input cell (row (2), column (2) each). Kept with the sheet by the table's
// first cell, whose formula cells point to it. A short record is skipped.
void StoreDataTable(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 16)
        return;
    TDataTable T;
    T.FirstRow = C.U16();
    T.LastRow = C.U16();
    T.FirstCol = C.U8();
    T.LastCol = C.U8();
    T.Flags = C.U16();
    T.RowInputRow = C.U16();
    T.RowInputCol = C.U16();
    T.ColInputRow = C.U16();
    T.ColInputCol = C.U16();
    Ctx.Sheet().DataTables[CellKey(T.FirstCol, T.FirstRow)] = T;
}

void RecTABLE(TReadContext& Ctx, const TBiffRecord& R)
{
    StoreDataTable(Ctx, R);
}

// Stores a formula whose cached result is not a number. A text result stands
// in the STRING record after the formula (after the SHRFMLA record when the
// formula is the first of a shared range, after the TABLE record when it is
// the first of a data table). Returns whether a cell was stored.
bool WriteFormulaResult(TReadContext& Ctx, int Col, int Row, int Format, const uint8_t* Tokens, int Size,
                        int Extra, const uint8_t* Result)
{
    TSheet& S = Ctx.Sheet();
    switch (Result[0]) {
    case 1:
        S.WriteBoolFormulaTokens(Col, Row, Format, Tokens, Size, Result[2] != 0, Extra);
        return true;
    case 2:
        S.WriteErrFormulaTokens(Col, Row, Format, Tokens, Size, Result[2], Extra);
        return true;
    case 3:
        S.WriteStrFormulaTokens(Col, Row, Format, Tokens, Size, std::string(), Extra);
        return true;
    case 0: {
        // The tokens stay valid while the records after the formula are read:
        // they lie in the stream or in the shared formulas' converted copy,
        // which only the next shared formula cell replaces.
        TBiffHeader Header;
        if (!Ctx.PeekNextHeader(Header))
            return false;
        if (Header.RecId == brSHRFMLA || Header.RecId == brSHRFMLA4) {
            TBiffRecord Shared;
            Ctx.ReadNextRecord(Shared);
            ReadSharedFormula(Ctx, Shared);
            if (!Ctx.PeekNextHeader(Header))
                return false;
        } else if (Header.RecId == brTABLE) {
            // The first cell of a data table: its TABLE record stands before
            // the STRING record.
            TBiffRecord Table;
            Ctx.ReadNextRecord(Table);
            StoreDataTable(Ctx, Table);
            if (!Ctx.PeekNextHeader(Header))
                return false;
        }
        if (Header.RecId != brSTRING && Header.RecId != brSTRING2)
            return false;
        TBiffRecord Str;
        Ctx.ReadNextRecord(Str);
        S.WriteStrFormulaTokens(Col, Row, Format, Tokens, Size, ReadStringRecord(Ctx, Str), Extra);
        return true;
    }
    default:
        return false;
    }
}

// FORMULA. BIFF2 (0x0006 before BIFF3): BIFF2 cell header, result (8) at 7,
// flags (1), token count (1) at 16, tokens from 17. BIFF3/BIFF4 (0x0206,
// 0x0406): common header, result at 6, flags (2), token count (2) at 16,
// tokens from 18. BIFF5/BIFF8 (0x0006): common header, result at 6, flags (2;
// 0x0008 shared formula), 4 reserved bytes, token count (2) at 20, tokens
// from 22. Bytes after the tokens hold the constants of array tokens and are
// stored with the tokens.
void RecFORMULA(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    const bool Biff2 = R.Id == 0x0006 && Ctx.Version() < xvExcel30;
    // Some writers give BIFF5/BIFF8 formulas the BIFF4 identifier; the
    // file's version decides the layout.
    const bool Biff34 = (R.Id == 0x0206 || R.Id == 0x0406) && Ctx.Version() < xvExcel50;
    const TCellHeader H = Biff2 ? ReadCellHeader2(Ctx, C) : ReadCellHeader(Ctx, C);
    TFormulaResult Result;
    uint16_t Flags = 0;
    int Size;
    if (!Biff2 && !Biff34 && C.Remaining() >= 16) {
        // The result, flags, reserved bytes and token count in one range
        // check; a shorter record reads field by field below, so that the
        // message names the missing field.
        const uint8_t* P = C.Bytes(16).data();
        std::memcpy(Result.Bytes, P, 8);
        Flags = LoadLE16(P + 8);
        Size = LoadLE16(P + 14);
    } else {
        Result = ReadFormulaResult(C);
        if (Biff2) {
            C.Skip(1, "the option flags");
            Size = C.U8("the token count");
        } else if (Biff34) {
            C.Skip(2, "the option flags");
            Size = C.U16("the token count");
        } else {
            Flags = C.U16("the option flags");
            C.Skip(4, "the reserved bytes");
            Size = C.U16("the token count");
        }
    }
    C.Need(static_cast<size_t>(Size), "the formula tokens");
    // The tokens and the bytes after them, where the record holds them: they
    // stay in place while this record is handled, also as the records after
    // it are read.
    std::span<const uint8_t> Tokens = C.Rest();
    TSheet& S = Ctx.Sheet();
    // The bytes after the tokens (the values of array constants) stay with them.
    const auto Extra = [&] { return static_cast<int>(Tokens.size()) - Size; };

    if (Biff2) {
        if (!Result.IsNumber(false))
            WriteFormulaResult(Ctx, H.Col, H.Row, H.Format, Tokens.data(), Size, Extra(), Result.Bytes);
        else
            S.WriteNumFormulaTokens(H.Col, H.Row, H.Format, Tokens.data(), Size, Result.Number(), Extra());
        return;
    }
    if (Biff34) {
        S.WriteNumFormulaTokens(H.Col, H.Row, H.Format, Tokens.data(), Size, Result.Number(), Extra());
        if (!Result.IsNumber(false))
            WriteFormulaResult(Ctx, H.Col, H.Row, H.Format, Tokens.data(), Size, Extra(), Result.Bytes);
        return;
    }

    const bool StartsWithExp = Size > 0 && Tokens[0] == tExp;
    TBiffHeader Header;
    if ((Flags & 0x0008) && StartsWithExp) {
        if (Ctx.PeekNextHeader(Header) && (Header.RecId == brSHRFMLA || Header.RecId == brSHRFMLA4)) {
            TBiffRecord Shared;
            Ctx.ReadNextRecord(Shared);
            ReadSharedFormula(Ctx, Shared);
        }
        ApplySharedFormula(Ctx, H.Col, H.Row, Tokens, Size);
    } else if (StartsWithExp && Ctx.PeekNextHeader(Header) && Header.RecId == brARRAY) {
        TBiffRecord Array;
        Ctx.ReadNextRecord(Array);
        // Our own copy: reading the next record may reuse the record buffer.
        const std::vector<uint8_t> ArrayBody(Array.Body.begin(), Array.Body.end());
        // A text result stands in the STRING record after the ARRAY record.
        std::string Text;
        TBiffRecord Str;
        if (!Result.IsNumber(true) && Result.Bytes[0] == 0 && Ctx.PeekNextHeader(Header) &&
            (Header.RecId == brSTRING || Header.RecId == brSTRING2)) {
            Ctx.ReadNextRecord(Str);
            Text = ReadStringRecord(Ctx, Str);
        }
        S.WriteArrayFormulaTokens(H.Col, H.Row, H.Format, Tokens.data(), Size, Result.Number(), ArrayBody.data(),
                                  static_cast<int>(ArrayBody.size()), Text);
        return;
    }
    if (!Result.IsNumber(true)) {
        WriteFormulaResult(Ctx, H.Col, H.Row, H.Format, Tokens.data(), Size, Extra(), Result.Bytes);
        return;
    }
    if (Size == 0)
        return;
    S.WriteNumFormulaTokens(H.Col, H.Row, H.Format, Tokens.data(), Size, Result.Number(), Extra());
}

} // namespace

std::span<const TRecordHandler> CellHandlers()
{
    // BIFF2 cells may add formats: they reach the workbook. The others
    // change only their sheet; LABEL and RSTRING also add to the string
    // table, which keeps every entry where it is.
    static const TRecordHandler Rows[] = {
        {brDIMENSIONS2, RecDIMENSIONS, TNeeds::Sheet},
        {brDIMENSIONS, RecDIMENSIONS, TNeeds::Sheet, TReach::Sheet},
        {brBLANK2, RecBLANK<ReadCellHeader2>, TNeeds::Sheet},
        {brINTEGER2, RecINTEGER2, TNeeds::Sheet},
        {brNUMBER2, RecNUMBER<ReadCellHeader2>, TNeeds::Sheet},
        {brLABEL2, RecLABEL2, TNeeds::Sheet},
        {brBOOLERR2, RecBOOLERR<ReadCellHeader2>, TNeeds::Sheet},
        {brFORMULA, RecFORMULA, TNeeds::Sheet, TReach::Sheet},
        {brTABLE, RecTABLE, TNeeds::Sheet, TReach::Sheet},
        {brFORMULA3, RecFORMULA, TNeeds::Sheet, TReach::Sheet},
        {brFORMULA4, RecFORMULA, TNeeds::Sheet, TReach::Sheet},
        {brRK_7E, RecRK, TNeeds::Sheet, TReach::Sheet},
        {brRK, RecRK, TNeeds::Sheet, TReach::Sheet},
        {brMULRK, RecMULRK, TNeeds::Sheet, TReach::Sheet},
        {brMULBLANK, RecMULBLANK, TNeeds::Sheet, TReach::Sheet},
        {brRSTRING, RecLABEL, TNeeds::Sheet, TReach::Sheet},
        {brLABELSST, RecLABELSST, TNeeds::Sheet, TReach::Sheet},
        {brIXFE, RecIXFE, TNeeds::Sheet},
        {brBLANK, RecBLANK<ReadCellHeader>, TNeeds::Sheet, TReach::Sheet},
        {brNUMBER, RecNUMBER<ReadCellHeader>, TNeeds::Sheet, TReach::Sheet},
        {brLABEL, RecLABEL, TNeeds::Sheet, TReach::Sheet},
        {brBOOLERR, RecBOOLERR<ReadCellHeader>, TNeeds::Sheet, TReach::Sheet},
    };
    return Rows;
}
