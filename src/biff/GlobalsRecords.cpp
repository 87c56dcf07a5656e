// Workbook-globals records: the code page of 8-bit text, the shared string
// table, fonts, number formats, cell formats (XF), styles, the palette, the
// workbook window, and the protection, calculation and other options the
// model keeps per workbook.
//
// Fonts and cell formats are numbered by their order in the file, and other
// records name them by that number, so a FONT or XF record too short for its
// fixed fields ends the read (the cursor's message) rather than being
// skipped. A font name or number format text that runs past its record (as
// in damaged files) is taken as far as the record holds it. The single-value
// settings are skipped when they are too short.
#include "GlobalsRecords.h"

#include "BiffRecords.h"
#include "ReadContext.h"
#include "RecordHandlers.h"
#include "SSTRead.h"
#include "model/BitField.h"
#include "model/SST.h"
#include "model/Tabulon.h"
#include "model/TextCodec.h"
#include "model/XLSUtils.h"

#include <algorithm>
#include <optional>

namespace {

std::string TrimBlanks(std::string Text)
{
    const auto Blank = [](char Ch) { return static_cast<unsigned char>(Ch) <= ' '; };
    while (!Text.empty() && Blank(Text.back()))
        Text.pop_back();
    Text.erase(Text.begin(), std::find_if_not(Text.begin(), Text.end(), Blank));
    return Text;
}

void RecCODEPAGE(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    Ctx.Owner.SetCodepage(C.U16("the code page"));
    if (!Ctx.Globals.UserNameBytes.empty())
        Ctx.Owner.UserName = TrimBlanks(Ctx.Text().Decode(Ctx.Globals.UserNameBytes));
}

void RecSST(TReadContext& Ctx, const TBiffRecord& R)
{
    ReadSST(Ctx.Owner.Sheets().SST(), R.Body, [&Ctx] { return Ctx.NextContinue(); });
}

// --- Single-value settings: a 16-bit value at offset 0. ---------------------

std::optional<uint16_t> Value16(const TBiffRecord& R)
{
    if (R.Body.size() < 2)
        return std::nullopt;
    return static_cast<uint16_t>(R.Body[0] | R.Body[1] << 8);
}

void RecDATEMODE(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.Date1904 = *V == 1;
}

void RecWINDOWPROTECT(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.BookProtected = (*V & 0xFF) != 0;
}

void RecBACKUP(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.Backup = *V != 0;
}

void RecREFRESHALL(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.RefreshAll = (*V & 0xFF) != 0;
}

// The read-only recommendation; the password hash and the user that follow
// are not kept.
void RecFILESHARING(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.ReadOnly = *V == 1;
}

void RecBOOKBOOL(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.OptionsDialog.SaveExtLinkVal = *V != 0;
}

// In every sheet substream too; each overwrites the workbook's value. A
// value other than the three modes changes nothing.
void RecCALCMODE(TReadContext& Ctx, const TBiffRecord& R)
{
    const auto V = Value16(R);
    if (!V)
        return;
    if (*V == 0)
        Ctx.Owner.OptionsDialog.CalcMode = cmManual;
    else if (*V == 1)
        Ctx.Owner.OptionsDialog.CalcMode = cmAutomatic;
    else if (*V == 0xFFFF)
        Ctx.Owner.OptionsDialog.CalcMode = cmAutoExTables;
}

// 1: full precision; 0: precision as displayed.
void RecPRECISION(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.OptionsDialog.PrecisionAsDisplayed = ((*V & 0xFF) ^ 1) != 0;
}

void RecHIDEOBJ(TReadContext& Ctx, const TBiffRecord& R)
{
    const auto V = Value16(R);
    if (V && *V <= soHideAll)
        Ctx.Owner.OptionsDialog.ShowObjects = static_cast<TShowObjects>(*V);
}

void RecSAVERECALC(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.SaveRecalc = (*V & 0xFF) != 0;
}

void RecPROT4REV(TReadContext& Ctx, const TBiffRecord& R)
{
    if (const auto V = Value16(R))
        Ctx.Owner.Prot4Rev = (*V & 0xFF) != 0;
}

void RecCOUNTRY(TReadContext& Ctx, const TBiffRecord& R)
{
    if (R.Body.size() < 4)
        return;
    TByteCursor C = R.Cursor();
    Ctx.Owner.CountryDefault = C.U16("the user interface country");
    Ctx.Owner.CountrySystem = C.U16("the system country");
}

// The user name, padded with blanks. BIFF8: character count (2), flag byte
// (bit 0: UTF-16LE), characters; a name that does not fit the record (some
// writers put bare 8-bit text here) is not taken. Before BIFF8: character
// count (1), 8-bit text, taken as far as the record holds it.
void RecWRITEACCESS(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (Ctx.Version() >= xvExcel97) {
        if (C.Remaining() < 3)
            return;
        const size_t Count = C.U16("the name length");
        const bool Wide = C.U8("the name's encoding flag") & 1;
        const size_t Size = Wide ? 2 * Count : Count;
        if (Size > C.Remaining())
            return;
        const auto Chars = C.Bytes(Size, "the user name");
        Ctx.Owner.UserName = TrimBlanks(Wide ? Utf16LeToUtf8(Chars.data(), Chars.size()) : Ctx.Text().Decode(Chars));
        return;
    }
    if (C.Remaining() < 1)
        return;
    const size_t Count = C.U8("the name length");
    const auto Chars = C.Bytes(std::min(Count, C.Remaining()), "the user name");
    Ctx.Globals.UserNameBytes.assign(Chars.begin(), Chars.end());
    Ctx.Owner.UserName = TrimBlanks(Ctx.Text().Decode(Chars));
}

// Position and size (4 x 2), then the options: a 16-bit word (BIFF3 on) or
// one byte "hidden" (BIFF2); then, from BIFF5 on, the selected tab (2) and
// fields the model does not keep.
void RecWINDOW1(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 8)
        return;
    TWorkbookData& W = Ctx.Owner.Workbook;
    W.Left = C.U16("the horizontal position");
    W.Top = C.U16("the vertical position");
    W.Width = C.U16("the width");
    W.Height = C.U16("the height");
    if (C.Remaining() >= 2) {
        constexpr struct {
            uint16_t Flag;
            TWorkbookOption Option;
        } Flags[] = {{0x0001, woHidden}, {0x0002, woIconized}, {0x0008, woHScroll}, {0x0010, woVScroll},
                     {0x0020, woTabs}};
        const uint16_t Options = C.U16("the options");
        W.Options = 0;
        for (const auto& F : Flags)
            if (Options & F.Flag)
                W.Options |= SetOf(F.Option);
    } else if (C.Remaining() == 1) {
        if (C.U8("the hidden flag") != 0)
            W.Options |= SetOf(woHidden);
        else
            W.Options &= ~SetOf(woHidden);
    }
    if (C.Remaining() >= 2)
        W.SelectedTab = C.U16("the selected tab");
}

// --- Fonts ----------------------------------------------------------------

// Count characters of Width bytes each, or as many whole ones as the record
// holds.
std::span<const uint8_t> Chars(TByteCursor& C, size_t Count, size_t Width, const char* What)
{
    return C.Bytes(std::min(Count, C.Remaining() / Width) * Width, What);
}

// Count 8-bit characters in the workbook's code page.
std::string ReadText8(TReadContext& Ctx, TByteCursor& C, size_t Count, const char* What)
{
    return Ctx.Text().Decode(Chars(C, Count, 1, What));
}

// A name or text of Count characters: from BIFF8 on a flag byte (bit 0:
// UTF-16LE) comes first; before, 8-bit text in the workbook's code page.
std::string ReadText(TReadContext& Ctx, TByteCursor& C, size_t Count, const char* What)
{
    if (Ctx.Version() >= xvExcel97) {
        const bool Wide = C.U8("the encoding flag") & 1;
        if (Wide) {
            const auto Bytes = Chars(C, Count, 2, What);
            return Utf16LeToUtf8(Bytes.data(), Bytes.size());
        }
    }
    return ReadText8(Ctx, C, Count, What);
}

// The option flags of every layout; BIFF5 on take bold from the weight.
constexpr uint16_t FontBold = 0x0001, FontItalic = 0x0002, FontUnderline = 0x0004, FontStrikeOut = 0x0008;

// FONT layouts, by identifier and version:
//   0x0031 in a BIFF2 to BIFF4 file: height (2), option flags (2), name
//          length (1), name; the colour comes in a FONTCOLOR record.
//   0x0231 (BIFF3, BIFF4): height, option flags, colour index (2), name
//          length (1), name.
//   0x0031 (BIFF5, BIFF8): height, option flags, colour index, weight (2),
//          escapement (2), underline kind (1), family (1), character set
//          (1), reserved (1), name length (1), name.
// The height is in twips; Size keeps whole points.
void RecFONT(TReadContext& Ctx, const TBiffRecord& R)
{
    const TExcelVersion Version = Ctx.Version();
    const bool Old = Version == xvExcel21 || Version == xvExcel30 || Version == xvExcel40;
    TByteCursor C = R.Cursor();
    TXFont Font;
    Font.Size = C.U16("the height") / 20;
    const uint16_t Flags = C.U16("the option flags");
    if (Flags & FontItalic)
        Font.Style |= SetOf(xfsItalic);
    if (Flags & FontStrikeOut)
        Font.Style |= SetOf(xfsStrikeOut);
    size_t NameLength;
    if (R.Id == brFONT3 || Old) {
        if (Flags & FontBold)
            Font.Style |= SetOf(xfsBold);
        if (Flags & FontUnderline)
            Font.Underline = xulSingle;
        if (R.Id == brFONT3) {
            const uint16_t Color = C.U16("the colour index");
            if (Color <= xcAutomatic)
                Font.Color = static_cast<TExcelColor>(Color);
        }
        NameLength = C.U8("the name length");
    } else {
        const uint16_t Color = C.U16("the colour index");
        // Colour indexes above 255 (0x7FFF: the window text colour) are black.
        if (Color <= 0xFF)
            Font.Color = static_cast<TExcelColor>(Color);
        if (C.U16("the weight") >= 700)
            Font.Style |= SetOf(xfsBold);
        const uint16_t Escapement = C.U16("the escapement");
        if (Escapement == 1 || Escapement == 2)
            Font.SubSuperScript = static_cast<TXSubSuperscript>(Escapement);
        switch (C.U8("the underline kind")) {
        case 0x01: Font.Underline = xulSingle; break;
        case 0x02: Font.Underline = xulDouble; break;
        case 0x21: Font.Underline = xulSingleAccount; break;
        case 0x22: Font.Underline = xulDoubleAccount; break;
        default: break; // none, or a kind the model has no value for
        }
        C.Skip(1, "the font family");
        Font.Charset = C.U8("the character set");
        C.Skip(1, "a reserved byte");
        NameLength = C.U8("the name length");
    }
    Font.Name = ReadText(Ctx, C, NameLength, "the font name");

    TXFonts& Fonts = Ctx.Owner.Fonts();
    Fonts.Add().Assign(Font);
    // Font index 4 is never used by a file: the fifth record is font 5.
    if (Fonts.Count() == 4)
        Fonts.Add();
}

// BIFF2: the colour index (2) of the font just read.
void RecFONTCOLOR(TReadContext& Ctx, const TBiffRecord& R)
{
    TXFonts& Fonts = Ctx.Owner.Fonts();
    const auto V = Value16(R);
    if (!V || Fonts.Count() == 0)
        return;
    // The last FONT record's font: the placeholder follows the fourth.
    TXFont& Font = Fonts[Fonts.Count() == 5 ? 3 : Fonts.Count() - 1];
    Font.Color = *V <= xcAutomatic ? static_cast<TExcelColor>(*V) : xcBlack;
}

// --- Number formats ---------------------------------------------------------

// FORMAT layouts:
//   0x001E (BIFF2, BIFF3): text length (1), 8-bit text.
//   0x041E (BIFF4, BIFF5): format index (2), text length (1), 8-bit text.
//   0x041E (BIFF8): format index (2), character count (2), flag byte (bit
//          0: UTF-16LE), characters.
// Before BIFF5 the list has no index: the file lists its formats in the
// order XF records count them, and they are appended after the built-ins.
// "General" means no number format in every version.
void RecFORMAT(TReadContext& Ctx, const TBiffRecord& R)
{
    const TExcelVersion Version = Ctx.Version();
    TCellFormats& Formats = Ctx.Owner.Formats();
    TByteCursor C = R.Cursor();
    if (R.Id == brFORMAT2) {
        const uint8_t Count = C.U8("the text length");
        Formats.AppendNumberFormat(ReadText8(Ctx, C, Count, "the format text"));
        return;
    }
    const uint16_t Index = C.U16("the format index");
    if (Version >= xvExcel97) {
        const uint16_t Count = C.U16("the character count");
        const bool Wide = C.U8("the encoding flag") & 1;
        const auto Bytes = Chars(C, Count, Wide ? 2 : 1, "the format text");
        if (!Wide) {
            const std::string Text = Ctx.Text().Decode(Bytes);
            Formats.SetNumberFormatAt(IsGeneralFormat(Text) ? std::string() : Text, Index);
        } else if (IsGeneralFormat(Utf16LeToUtf8(Bytes.data(), Bytes.size()))) {
            Formats.SetNumberFormatAt("", Index);
        } else {
            std::string Entry(1, '\x01');
            Entry.append(Bytes.begin(), Bytes.end());
            Formats.SetRawNumberFormatAt(Entry, Index);
        }
        return;
    }
    const uint8_t Count = C.U8("the text length");
    const std::string Text = ReadText8(Ctx, C, Count, "the format text");
    if (Version <= xvExcel40)
        Formats.AppendNumberFormat(Text);
    else
        Formats.SetNumberFormatAt(IsGeneralFormat(Text) ? std::string() : Text, Index);
}

// --- Cell formats -----------------------------------------------------------

// One format per record, its layout by identifier (and, for 0x00E0, by
// length: 20 bytes in BIFF8, 16 in BIFF5).
void RecXF(TReadContext& Ctx, const TBiffRecord& R)
{
    TCellFormat& F = Ctx.Owner.Formats().Add();
    ++Ctx.Globals.XFRecords;
    switch (R.Id) {
    case brXF2: F.LoadXF2(R.Cursor()); break;
    case brXF3: F.LoadXF3(R.Cursor()); break;
    case brXF4: F.LoadXF4(R.Cursor()); break;
    default:
        if (R.Length >= 20)
            F.LoadXF8(R.Cursor());
        else
            F.LoadXF5(R.Cursor());
        break;
    }
}

// Built-in styles (bit 15 of the word at 0) keep their first four bytes;
// user-defined ones are not kept.
void RecSTYLE(TReadContext& Ctx, const TBiffRecord& R)
{
    const auto V = Value16(R);
    if (V && (*V & 0x8000) && R.Body.size() >= 4)
        AddWordPair(Ctx.Owner.Styles, R.Body.data());
}

// Colour count (2), then that many colours (4 each: red, green, blue, unused)
// for palette entries 8 on. The count is bounded by the 57 entries there are
// and by the colours the record holds.
void RecPALETTE(TReadContext& Ctx, const TBiffRecord& R)
{
    constexpr size_t FirstEntry = 8;
    constexpr size_t MaxColors = ExcelColorCount - FirstEntry;
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 2)
        return;
    const size_t Count = std::min({size_t{C.U16("the colour count")}, MaxColors, C.Remaining() / 4});
    for (size_t I = 0; I < Count; ++I)
        Ctx.Owner.Palette[FirstEntry + I] = C.U32("a colour");
}

} // namespace

std::span<const TRecordHandler> GlobalsHandlers()
{
    static const TRecordHandler Rows[] = {
        {brCODEPAGE, RecCODEPAGE, TNeeds::Nothing},
        {brSST, RecSST, TNeeds::Nothing},
        {brDATEMODE, RecDATEMODE, TNeeds::Nothing},
        // The rows of sheet reach below set workbook settings that only the
        // model dump reads, never what is written while the workbook is
        // read: calculation settings stand in every sheet's substream, and
        // BIFF5 writers put WINDOW1 and others there too.
        {brWINDOWPROTECT, RecWINDOWPROTECT, TNeeds::Nothing, TReach::Sheet},
        {brBACKUP, RecBACKUP, TNeeds::Nothing},
        {brREFRESHALL, RecREFRESHALL, TNeeds::Nothing},
        {brFILESHARING, RecFILESHARING, TNeeds::Nothing},
        {brBOOKBOOL, RecBOOKBOOL, TNeeds::Nothing},
        {brCALCMODE, RecCALCMODE, TNeeds::Nothing, TReach::Sheet},
        {brPRECISION, RecPRECISION, TNeeds::Nothing, TReach::Sheet},
        {brHIDEOBJ, RecHIDEOBJ, TNeeds::Nothing},
        {brSAVERECALC, RecSAVERECALC, TNeeds::Nothing, TReach::Sheet},
        {brPROT4REV, RecPROT4REV, TNeeds::Nothing},
        {brCOUNTRY, RecCOUNTRY, TNeeds::Nothing, TReach::Sheet},
        {brWRITEACCESS, RecWRITEACCESS, TNeeds::Nothing},
        {brWINDOW1, RecWINDOW1, TNeeds::Nothing, TReach::Sheet},
        {brFONT, RecFONT, TNeeds::Nothing},
        {brFONT3, RecFONT, TNeeds::Nothing},
        {brFONTCOLOR, RecFONTCOLOR, TNeeds::Nothing},
        {brFORMAT2, RecFORMAT, TNeeds::Nothing},
        {brFORMAT, RecFORMAT, TNeeds::Nothing},
        {brXF2, RecXF, TNeeds::Nothing},
        {brXF3, RecXF, TNeeds::Nothing},
        {brXF4, RecXF, TNeeds::Nothing},
        {brXF, RecXF, TNeeds::Nothing},
        {brSTYLE, RecSTYLE, TNeeds::Nothing},
        {brPALETTE, RecPALETTE, TNeeds::Nothing},
    };
    return Rows;
}
