// Row, column, merged-cell and sheet-setting records: row records, column
// formats, default sizes, merged areas, window and calculation settings kept
// per sheet, page setup, page breaks and hyperlinks.
//
// Every handler here needs an open sheet (its rows say so). A record too
// short for the fields every version has is skipped without touching the
// sheet; fields a later version added are read only when the record holds
// them. Counts and lengths inside a record are bounded by the record.
#include "SheetRecords.h"

#include "BiffRecords.h"
#include "BiffString.h"
#include "ReadContext.h"
#include "RecordHandlers.h"
#include "model/Tabulon.h"
#include "model/TextCodec.h"
#include "model/XLSUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Adds Member to Set when On, removes it otherwise.
template <typename E> void Follow(uint32_t& Set, E Member, bool On)
{
    if (On)
        Set |= SetOf(Member);
    else
        Set &= ~SetOf(Member);
}

// The first Max characters of UTF-8 text.
std::string FirstChars(std::string Text, size_t Max)
{
    size_t Count = 0;
    for (size_t I = 0; I < Text.size(); ++I)
        if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80 && Count++ == Max) {
            Text.resize(I);
            break;
        }
    return Text;
}

// UTF-16LE text of at most Chars code units, ended early by a null.
std::string Utf16Text(std::span<const uint8_t> Bytes, size_t Chars)
{
    size_t Units = std::min(Chars, Bytes.size() / 2);
    for (size_t I = 0; I < Units; ++I)
        if (Bytes[2 * I] == 0 && Bytes[2 * I + 1] == 0) {
            Units = I;
            break;
        }
    return Utf16LeToUtf8(Bytes.data(), 2 * Units);
}

// --- Calculation and window settings -------------------------------------

void RecCALCCOUNT(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    Ctx.Sheet().CalcCount = R.Cursor().U16();
}

void RecREFMODE(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 1)
        return;
    // 1 = A1 references, 0 = R1C1.
    Follow(Ctx.Sheet().Options, soR1C1Mode, R.Body[0] == 0);
}

void RecDELTA(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 8)
        return;
    Ctx.Sheet().Delta = R.Cursor().F64();
}

void RecITERATION(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 1)
        return;
    Follow(Ctx.Sheet().Options, soIteration, R.Body[0] != 0);
}

void RecDEFCOLWIDTH(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    Ctx.Sheet().DefaultColWidth = R.Cursor().U16();
}

// BIFF3-8: option flags (2), height in twips (2).
void RecDEFAULTROWHEIGHT(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 4)
        return;
    TByteCursor C = R.Cursor();
    C.Skip(2, "the option flags");
    Ctx.Sheet().DefaultRowHeight = C.U16("the height");
}

// BIFF2: the height in twips in bits 0-14; bit 15 marks a height that was
// never set by hand.
void RecDEFAULTROWHEIGHT2(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    Ctx.Sheet().DefaultRowHeight = R.Cursor().U16() & 0x7FFF;
}

void RecGRIDSET(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    Ctx.Sheet().GridSet = R.Cursor().U16();
}

// Row gutter width, column gutter height, row and column outline levels:
// each read when the record holds it (a few writers leave out the levels).
void RecGUTS(TReadContext& Ctx, const TBiffRecord& R)
{
    TSheet& S = Ctx.Sheet();
    TByteCursor C = R.Cursor();
    for (int32_t* Field : {&S.RowGutter, &S.ColGutter, &S.RowOutlineLevels, &S.ColOutlineLevels}) {
        if (C.Remaining() < 2)
            break;
        *Field = C.U16();
    }
}

// Horizontal split (2): the columns left of a frozen split; vertical split
// (2): the rows above it.
void RecPANE(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 4)
        return;
    TByteCursor C = R.Cursor();
    const uint16_t Horizontal = C.U16();
    const uint16_t Vertical = C.U16();
    TSheet& S = Ctx.Sheet();
    S.FixedRows = Vertical;
    S.FixedCols = static_cast<uint8_t>(Horizontal & 0xFF);
}

// The magnification as numerator (2) and denominator (2). The percentage is
// rounded to the nearest integer, halves to the even neighbour, computed
// exactly; a ratio with a zero denominator or beyond 65535 % is ignored.
void RecSCL(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 4)
        return;
    TByteCursor C = R.Cursor();
    const uint32_t Num = C.U16();
    const uint32_t Den = C.U16();
    if (Den == 0)
        return;
    uint32_t Zoom = Num * 100 / Den;
    const uint32_t Rest = Num * 100 % Den;
    if (2 * Rest > Den || (2 * Rest == Den && (Zoom & 1)))
        ++Zoom;
    if (Zoom > 0xFFFF)
        return;
    Ctx.Sheet().Zoom = static_cast<uint16_t>(Zoom);
}

// Rebuilt from nothing: only the flags the model names are kept.
void RecWSBOOL(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    static constexpr struct {
        uint16_t Bit;
        TWorkspaceOption Option;
    } Bits[] = {
        {0x0001, woShowAutoBreaks}, {0x0020, woApplyStyles}, {0x0040, woRowSumsBelow},
        {0x0080, woColSumsRight},   {0x0100, woFitToPage},   {0x0400, woOutlineSymbols},
    };
    const uint16_t Flags = R.Cursor().U16();
    uint32_t Options = 0;
    for (const auto& B : Bits)
        Follow(Options, B.Option, (Flags & B.Bit) != 0);
    Ctx.Sheet().WorkspaceOptions = Options;
}

// The window options the model keeps, by their WINDOW2 flag bits.
constexpr struct {
    uint16_t Bit;
    TSheetOption Option;
} WindowBits[] = {
    {0x0001, soShowFormulas}, {0x0002, soGridlines}, {0x0004, soRowColHeadings},
    {0x0008, soFrozenPanes},  {0x0010, soShowZeros},
};

// BIFF3-8: option flags (2), first visible row (2) and column (2), grid
// colour (4); BIFF8 adds the page break preview magnification (2) at 10 and
// the normal view magnification (2) at 12, which chart sheets' 10-byte
// records leave out.
void RecWINDOW2(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    TSheet& S = Ctx.Sheet();
    TByteCursor C = R.Cursor();
    const uint16_t Flags = C.U16();
    for (const auto& B : WindowBits)
        Follow(S.Options, B.Option, (Flags & B.Bit) != 0);
    if (Ctx.Version() == xvExcel97 && R.Length >= 14) {
        C.Seek(10);
        S.ZoomPreview = C.U16();
        S.Zoom = C.U16();
    }
}

// BIFF2: one byte per option (show formulas, gridlines, headings, frozen
// panes, show zeros), then the first visible row and column and the grid
// colour.
void RecWINDOW2_2(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 5)
        return;
    TSheet& S = Ctx.Sheet();
    for (size_t I = 0; I < std::size(WindowBits); ++I)
        Follow(S.Options, WindowBits[I].Option, R.Body[I] != 0);
}

// --- Rows and columns -----------------------------------------------------

// Row (2), first column (2), last column + 1 (2), height word (2), two words
// not read, option flags (2), format word (2): kept as the six words.
void RecROW(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 16)
        return;
    const uint8_t* P = R.Cursor().Bytes(16).data();
    Ctx.Sheet().AddROW(LoadLE16(P), LoadLE16(P + 2), LoadLE16(P + 4), LoadLE16(P + 6), LoadLE16(P + 12),
                       LoadLE16(P + 14));
}

// BIFF2: row (2), first column (2), last column + 1 (2), height word (2),
// then fields of BIFF2 cell attributes, which the model keeps no formats for:
// the row gets no option flags and the format word 0.
void RecROW2(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 8)
        return;
    TByteCursor C = R.Cursor();
    const uint16_t Row = C.U16();
    const uint16_t Col1 = C.U16();
    const uint16_t Col2 = C.U16();
    const uint16_t Height = C.U16();
    Ctx.Sheet().AddROW(Row, Col1, Col2, Height, 0, 0);
}

// First (2) and last column (2), width (2), format index (2), option flags
// (2): bit 0 hidden, bit 1 kept as UnknownOptionsFlag, bits 8-10 outline
// level, bit 12 collapsed.
void RecCOLINFO(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 10)
        return;
    TByteCursor C = R.Cursor();
    const uint16_t Col1 = C.U16();
    const uint16_t Col2 = C.U16();
    const uint16_t Width = C.U16();
    const uint16_t Format = C.U16();
    const uint16_t Flags = C.U16();
    TColumnFormat& F = Ctx.Sheet().ColumnFormats.Add();
    F.SetCol1(Col1);
    F.SetCol2(Col2);
    F.SetWidth(Width);
    F.SetFormatIndex(Format);
    F.Hidden = (Flags & 0x0001) != 0;
    F.UnknownOptionsFlag = (Flags & 0x0002) != 0;
    F.SetOutlineLevel((Flags >> 8) & 0x07);
    F.CollapsedOutline = (Flags & 0x1000) != 0;
}

// BIFF2: first (1) and last column (1), width (2).
void RecCOLWIDTH(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 4)
        return;
    TByteCursor C = R.Cursor();
    const uint8_t Col1 = C.U8();
    const uint8_t Col2 = C.U8();
    const uint16_t Width = C.U16();
    TColumnFormat& F = Ctx.Sheet().ColumnFormats.Add();
    F.SetCol1(Col1);
    F.SetCol2(Col2);
    F.SetWidth(Width);
}

// Count (2), then per area its first and last row and first and last column
// (2 each). Only the areas the record holds are read, whatever the count.
void RecMERGEDCELLS(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    TByteCursor C = R.Cursor();
    const uint16_t Claimed = C.U16();
    const size_t Count = std::min<size_t>(Claimed, C.Remaining() / 8);
    TMergedCells& Areas = Ctx.Sheet().MergedCells;
    for (size_t I = 0; I < Count; ++I) {
        TMergedCell& A = Areas.Add();
        A.Row1 = C.U16();
        A.Row2 = C.U16();
        A.Col1 = C.U16();
        A.Col2 = C.U16();
    }
}

// --- Page setup -----------------------------------------------------------

template <double TPrintSettings::*Margin> void RecMargin(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 8)
        return;
    Ctx.Sheet().PrintSettings.*Margin = R.Cursor().F64();
}

template <TPrintSetupOption Option> void RecPrintFlag(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 1)
        return;
    Follow(Ctx.Sheet().PrintSettings.Options, Option, R.Body[0] != 0);
}

// Only a set flag counts: a cleared one leaves the option as it is.
void RecHCENTER(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 2)
        return;
    if (R.Cursor().U16() != 0)
        Ctx.Sheet().PrintSettings.Options |= SetOf(psoHorizCenter);
}

// The text of a HEADER or FOOTER record; nothing for an empty record or one
// whose text does not fit in it. BIFF2-5: character count (1) and 8-bit
// text in the workbook's code page; BIFF8: character count (2), option byte
// (bit 0: 16-bit characters), characters.
std::optional<std::string> HeaderText(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (Ctx.Version() == xvExcel97) {
        if (C.Remaining() < 3)
            return std::nullopt;
        const uint16_t Count = C.U16();
        const bool Wide = (C.U8() & 1) != 0;
        const size_t Bytes = Wide ? 2u * Count : Count;
        if (Bytes > C.Remaining())
            return std::nullopt;
        const auto Chars = C.Bytes(Bytes);
        return BiffCharsToUtf8(std::string_view(reinterpret_cast<const char*>(Chars.data()), Chars.size()), Wide);
    }
    if (C.Remaining() < 1)
        return std::nullopt;
    const uint8_t Count = C.U8();
    if (Count > C.Remaining())
        return std::nullopt;
    return Ctx.Text().Decode(C.Bytes(Count));
}

// A header or footer longer than the 255 characters the page setup holds
// keeps its first 255: the rest of the sheet is worth more than its tail.
void RecHEADER(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto Text = HeaderText(Ctx, R))
        Ctx.Sheet().PrintSettings.SetHeader(FirstChars(*Text, TPrintSettings::MaxHeaderLength));
}

void RecFOOTER(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto Text = HeaderText(Ctx, R))
        Ctx.Sheet().PrintSettings.SetFooter(FirstChars(*Text, TPrintSettings::MaxHeaderLength));
}

// Paper size (2), scaling (2), first page number (2), fit to width and height
// (4), option flags (2): every version from BIFF4. BIFF5 and later add the
// resolution (2), vertical resolution (2), header and footer margins (8
// each) and the number of copies (2); each is read when present.
void RecSETUP(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 12)
        return;
    static constexpr struct {
        uint16_t Bit;
        TPrintSetupOption Option;
    } Bits[] = {
        {0x0001, psoLeftToRight}, {0x0002, psoPortrait}, {0x0008, psoNoColor},
        {0x0010, psoDraftQuality}, {0x0020, psoNotes},
    };
    TPrintSettings& P = Ctx.Sheet().PrintSettings;
    TByteCursor C = R.Cursor();
    P.PaperSize = static_cast<uint8_t>(C.U16() & 0xFF);
    P.ScalingFactor = C.U16();
    P.StartingPage = C.U16();
    C.Skip(4);
    const uint16_t Flags = C.U16();
    for (const auto& B : Bits)
        Follow(P.Options, B.Option, (Flags & B.Bit) != 0);
    if (C.Remaining() >= 2)
        P.Resolution = C.U16();
    if (C.Remaining() >= 2)
        C.Skip(2);
    if (C.Remaining() >= 8)
        P.HeaderMargin = C.F64();
    if (C.Remaining() >= 8)
        P.FooterMargin = C.F64();
    if (C.Remaining() >= 2)
        P.Copies = C.U16();
}

// Count (2), then per break: BIFF8 the row or column (2) and the first and
// last column or row it spans (2 each); older versions the row or column
// (2) only, the break spanning the whole sheet. The model keeps the last row
// or column before the break, so the position is stored minus 1; the span
// is stored as it is. Only the breaks the record holds are read.
void Place(THorizPagebreak& B, int Position)
{
    B.Row = Position;
}
void Place(TVertPagebreak& B, int Position)
{
    B.Col = Position;
}
void Span(THorizPagebreak& B, int First, int Last)
{
    B.Col1 = First;
    B.Col2 = Last;
}
void Span(TVertPagebreak& B, int First, int Last)
{
    B.Row1 = First;
    B.Row2 = Last;
}

template <typename TBreak> void ReadPagebreaks(TReadContext& Ctx, const TBiffRecord& R, TPagebreaks<TBreak>& List)
{
    if (R.Length < 2)
        return;
    const bool Spans = Ctx.Version() == xvExcel97;
    TByteCursor C = R.Cursor();
    const uint16_t Claimed = C.U16();
    const size_t Count = std::min<size_t>(Claimed, C.Remaining() / (Spans ? 6 : 2));
    for (size_t I = 0; I < Count; ++I) {
        TBreak& B = List.Add();
        Place(B, C.U16() - 1);
        if (Spans) {
            const uint16_t First = C.U16();
            Span(B, First, C.U16());
        }
    }
}

void RecHORIZONTALPAGEBREAKS(TReadContext& Ctx, const TBiffRecord& R)
{
    ReadPagebreaks(Ctx, R, Ctx.Sheet().PrintSettings.HorizPagebreaks);
}

void RecVERTICALPAGEBREAKS(TReadContext& Ctx, const TBiffRecord& R)
{
    ReadPagebreaks(Ctx, R, Ctx.Sheet().PrintSettings.VertPagebreaks);
}

// --- Hyperlinks -----------------------------------------------------------

// The class identifier of a URL moniker as stored.
constexpr uint8_t UrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                    0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};

// First and last row (2 each), first and last column (2 each), a class
// identifier (16), a version (4), the link flags (4) at 28. Two kinds of
// link are kept, both URLs: flags 0x03 (an address only) and 0x17 (a
// description and an address). The description is a character count with
// its closing null (4) and UTF-16 text; the address a URL moniker: its
// class identifier (16), a byte length with the closing null (4) and UTF-16
// text. Links of other kinds (files, places in the workbook, other monikers)
// and links whose lengths do not fit in the record are skipped.
void RecHLINK(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Length < 32)
        return;
    TByteCursor C = R.Cursor();
    const uint16_t Row = C.U16();
    C.Skip(2);
    const uint16_t Col = C.U16();
    C.Seek(28);
    const uint32_t Flags = C.U32();
    if (Flags != 0x03 && Flags != 0x17)
        return;
    std::string Description;
    bool HasDescription = false;
    if (Flags == 0x17) {
        if (C.Remaining() < 4)
            return;
        const uint32_t Chars = C.U32();
        if (Chars > C.Remaining() / 2)
            return;
        Description = Utf16Text(C.Bytes(2u * Chars), Chars > 0 ? Chars - 1 : 0);
        HasDescription = true;
    }
    if (C.Remaining() < 20 || std::memcmp(C.Bytes(16).data(), UrlMoniker, 16) != 0)
        return;
    const uint32_t Length = C.U32();
    if (Length > C.Remaining())
        return;
    const size_t Units = Length / 2;
    const std::string Address = Utf16Text(C.Bytes(Length), Units > 0 ? Units - 1 : 0);
    Ctx.Sheet().Hyperlinks.push_back({(HasDescription ? Description : Address) + "\t" + Address, CellKey(Col, Row)});
}

// --- Custom views ---------------------------------------------------------

// A custom view stores its own page setup, page breaks and window settings
// between these two records; the sheet's own come outside them.
void RecUSERSVIEWBEGIN(TReadContext& Ctx, const TBiffRecord&)
{
    Ctx.SheetSettings.InCustomView = true;
}

void RecUSERSVIEWEND(TReadContext& Ctx, const TBiffRecord&)
{
    Ctx.SheetSettings.InCustomView = false;
}

// Handler, for records of the sheet only: inside a custom view the record
// is skipped.
template <TRecordHandlerFn Handler> void OfSheet(TReadContext& Ctx, const TBiffRecord& R)
{
    if (!Ctx.SheetSettings.InCustomView)
        Handler(Ctx, R);
}

} // namespace

std::span<const TRecordHandler> SheetHandlers()
{
    static const TRecordHandler Rows[] = {
        {brCALCCOUNT, OfSheet<RecCALCCOUNT>, TNeeds::Sheet, TReach::Sheet},
        {brREFMODE, OfSheet<RecREFMODE>, TNeeds::Sheet, TReach::Sheet},
        {brDELTA, OfSheet<RecDELTA>, TNeeds::Sheet, TReach::Sheet},
        {brITERATION, OfSheet<RecITERATION>, TNeeds::Sheet, TReach::Sheet},
        {brDEFCOLWIDTH, OfSheet<RecDEFCOLWIDTH>, TNeeds::Sheet, TReach::Sheet},
        {brDEFAULTROWHEIGHT, OfSheet<RecDEFAULTROWHEIGHT>, TNeeds::Sheet, TReach::Sheet},
        {brDEFAULTROWHEIGHT2, OfSheet<RecDEFAULTROWHEIGHT2>, TNeeds::Sheet, TReach::Sheet},
        {brGRIDSET, OfSheet<RecGRIDSET>, TNeeds::Sheet, TReach::Sheet},
        {brGUTS, OfSheet<RecGUTS>, TNeeds::Sheet, TReach::Sheet},
        {brPANE, OfSheet<RecPANE>, TNeeds::Sheet, TReach::Sheet},
        {brSCL, OfSheet<RecSCL>, TNeeds::Sheet, TReach::Sheet},
        {brWSBOOL, OfSheet<RecWSBOOL>, TNeeds::Sheet, TReach::Sheet},
        {brWINDOW2, OfSheet<RecWINDOW2>, TNeeds::Sheet, TReach::Sheet},
        {brWINDOW2_2, OfSheet<RecWINDOW2_2>, TNeeds::Sheet, TReach::Sheet},
        {brROW, OfSheet<RecROW>, TNeeds::Sheet, TReach::Sheet},
        {brROW2, OfSheet<RecROW2>, TNeeds::Sheet, TReach::Sheet},
        {brCOLINFO, OfSheet<RecCOLINFO>, TNeeds::Sheet, TReach::Sheet},
        {brCOLWIDTH, OfSheet<RecCOLWIDTH>, TNeeds::Sheet, TReach::Sheet},
        {brMERGEDCELLS, OfSheet<RecMERGEDCELLS>, TNeeds::Sheet, TReach::Sheet},
        {brLEFTMARGIN, OfSheet<RecMargin<&TPrintSettings::MarginLeft>>, TNeeds::Sheet, TReach::Sheet},
        {brRIGHTMARGIN, OfSheet<RecMargin<&TPrintSettings::MarginRight>>, TNeeds::Sheet, TReach::Sheet},
        {brTOPMARGIN, OfSheet<RecMargin<&TPrintSettings::MarginTop>>, TNeeds::Sheet, TReach::Sheet},
        {brBOTTOMMARGIN, OfSheet<RecMargin<&TPrintSettings::MarginBottom>>, TNeeds::Sheet, TReach::Sheet},
        {brPRINTHEADERS, OfSheet<RecPrintFlag<psoRowColHeading>>, TNeeds::Sheet, TReach::Sheet},
        {brPRINTGRIDLINES, OfSheet<RecPrintFlag<psoGridlines>>, TNeeds::Sheet, TReach::Sheet},
        {brHCENTER, OfSheet<RecHCENTER>, TNeeds::Sheet, TReach::Sheet},
        {brVCENTER, OfSheet<RecPrintFlag<psoVertCenter>>, TNeeds::Sheet, TReach::Sheet},
        {brHEADER, OfSheet<RecHEADER>, TNeeds::Sheet, TReach::Sheet},
        {brFOOTER, OfSheet<RecFOOTER>, TNeeds::Sheet, TReach::Sheet},
        {brSETUP, OfSheet<RecSETUP>, TNeeds::Sheet, TReach::Sheet},
        {brHORIZONTALPAGEBREAKS, OfSheet<RecHORIZONTALPAGEBREAKS>, TNeeds::Sheet, TReach::Sheet},
        {brVERTICALPAGEBREAKS, OfSheet<RecVERTICALPAGEBREAKS>, TNeeds::Sheet, TReach::Sheet},
        {brHLINK, OfSheet<RecHLINK>, TNeeds::Sheet, TReach::Sheet},
        {brUSERSVIEWBEGIN, RecUSERSVIEWBEGIN, TNeeds::Sheet, TReach::Sheet},
        {brUSERSVIEWEND, RecUSERSVIEWEND, TNeeds::Sheet, TReach::Sheet},
    };
    return Rows;
}
