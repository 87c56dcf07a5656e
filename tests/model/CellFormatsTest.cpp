/*
 * Tests TCellFormat and TCellFormats: the defaults of a new format, how each setter packs its
 * value into the XF image words (XFAlignment, XFIndent, XFBorderStyles, XFBorderColors,
 * XFBorderFill, XFProtection), the rotation codes, the number-format list, and loading XF records
 * of five file versions from byte cursors. The fixture owns a TXFonts and a TCellFormats built
 * over it. It adds one format up front, so the first format a test creates sits at position 1 and
 * is named "Format 1". Record bodies are built with the Bytes helper and read through TByteCursor.
 */
#include "model/CellFormats.h"
#include "model/Exception.h"
#include "model/XLSFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture shared by every test below; each test gets fresh fonts and a fresh format list.
class CellFormats : public testing::Test {
protected:
    // Takes position 0, so formats made by New start at position 1.
    CellFormats() { Formats.Add(); }
    // Returns the reference Add hands back; tests keep it and check it after further calls.
    TCellFormat& New() { return Formats.Add(); }
    TXFonts Fonts;
    // Declared after Fonts, so Fonts is already constructed when Formats is built over it.
    TCellFormats Formats{Fonts};
};

// Pins what a format holds before any setter or loader touches it.
TEST_F(CellFormats, NewFormatReadsItsDefaults)
{
    TCellFormat& F = New();
    EXPECT_EQ(F.Name, "Format 1");
    EXPECT_EQ(F.GetProtection(), SetOf(cpLocked));
    EXPECT_EQ(F.GetHorizAlignment(), chaGeneral);
    EXPECT_EQ(F.GetVertAlignment(), cvaBottom);
    EXPECT_EQ(F.GetIndent(), 0);
    EXPECT_EQ(F.GetRotation(), 0);
    EXPECT_EQ(F.GetFormatOptions(), 0);
    EXPECT_EQ(F.FontIndex, 0);
    for (const TBorderSide Side : {bdTop, bdLeft, bdRight, bdBottom, bdDiag}) {
        EXPECT_EQ(F.GetBorderColor(Side), xcAutomatic);
        EXPECT_EQ(F.GetBorderStyle(Side), cbsNone);
    }
    EXPECT_EQ(F.GetFillPatternForeColor(), xcAutomatic);
    EXPECT_EQ(F.GetFillPatternBackColor(), xcAutomatic);
    // Reads the stored field through XF::BackColor, apart from the getter above, to fix the raw
    // default code.
    EXPECT_EQ(XF::BackColor.Get(F), 65u);
    EXPECT_EQ(F.GetFillPatternPattern(), 0);
    EXPECT_EQ(F.GetBorderDiagLines(), dlNone);
    // A new format's NumberFormatIndex is -1 (see the short-record test), and that reads as the
    // empty text.
    EXPECT_EQ(F.GetNumberFormat(), "");
}

// Every property writes its own bits and no others.
TEST_F(CellFormats, PropertiesWriteTheirBitsOfTheImage)
{
    // Sets every field to a value different from its default, then checks each packed word as a
    // whole, so a setter spilling into a neighbour's bits changes a word.
    TCellFormat& F = New();
    F.SetHorizAlignment(chaCenterAcross);
    F.SetVertAlignment(cvaJustify);
    F.SetIndent(0x1F);
    F.SetBorderStyle(bdLeft, cbsThin);
    F.SetBorderStyle(bdRight, cbsMedium);
    F.SetBorderStyle(bdTop, cbsDashed);
    F.SetBorderStyle(bdBottom, cbsSlantedDashDot);
    F.SetBorderStyle(bdDiag, cbsDouble);
    F.SetBorderColor(bdLeft, xcRed);
    F.SetBorderColor(bdRight, static_cast<TExcelColor>(127));
    F.SetBorderColor(bdTop, xcBlue);
    F.SetBorderColor(bdBottom, xcGreen);
    F.SetBorderColor(bdDiag, xcYellow);
    F.SetBorderDiagLines(dlBoth);
    F.SetFillPatternPattern(18);
    F.SetProtection(SetOf(cpHidden));
    EXPECT_EQ(F.XFAlignment, 0x0036);
    // An indent of 0x1F is stored as 0x0F: the field keeps no more than four bits' worth.
    EXPECT_EQ(F.XFIndent, 0x000F);
    EXPECT_EQ(F.XFBorderStyles, 0xD321);
    // Left colour takes the low seven bits and right colour the next seven; 127 fills all seven
    // bits, so any overlap with a neighbour would show.
    EXPECT_EQ(F.XFBorderColors, 0xC000 | (127 << 7) | xcRed);
    // Top colour at bit 0, bottom at 7, diagonal colour at 14, diagonal style (cbsDouble, stored
    // as 6) at 21, and pattern 18 at bit 26.
    EXPECT_EQ(F.XFBorderFill, (18u << 26) | (6u << 21) | (uint32_t(xcYellow) << 14) | (xcGreen << 7) | xcBlue);
    // Setting only cpHidden replaces the default lock instead of adding to it, leaving one bit.
    EXPECT_EQ(F.XFProtection, 0x0002);
    // 127, the largest seven-bit code, must read back unchanged.
    EXPECT_EQ(F.GetBorderColor(bdRight), 127);
    EXPECT_EQ(F.GetBorderStyle(bdBottom), cbsSlantedDashDot);
}

// A non-automatic foreground colour also makes the pattern solid (1) and the background white;
// xcAutomatic puts both fill words back to their defaults.
TEST_F(CellFormats, FillPatternForeColorAlsoSetsPatternAndBackground)
{
    TCellFormat& F = New();
    F.SetFillPatternForeColor(xcRed);
    EXPECT_EQ(F.GetFillPatternForeColor(), xcRed);
    EXPECT_EQ(F.GetFillPatternPattern(), 1);
    EXPECT_EQ(F.GetFillPatternBackColor(), xcWhite);
    // The stored background code, not only the getter, must be the white colour's code.
    EXPECT_EQ(XF::BackColor.Get(F), unsigned(xcWhite));

    TCellFormat& G = New();
    G.SetFillPatternForeColor(xcAutomatic);
    // Both words compare equal to the class defaults, so no stray pattern or background bit is
    // left.
    EXPECT_EQ(G.XFBorderFill, TCellFormat::DefaultXFBorderFill);
    EXPECT_EQ(G.XFFillColors, TCellFormat::DefaultXFFillColors);
    EXPECT_EQ(G.GetFillPatternBackColor(), xcAutomatic);
}

// Format options are spread over two words: wrap text in XFAlignment, shrink to fit in XFIndent.
TEST_F(CellFormats, FormatOptions)
{
    TCellFormat& F = New();
    F.XFAlignment |= 0x80; // justify last line: cleared by any write
    F.SetFormatOptions(SetOf(foShrinkToFit));
    // Writing the same set twice must leave it as it is, not toggle it off.
    F.SetFormatOptions(SetOf(foShrinkToFit));
    EXPECT_EQ(F.GetFormatOptions(), SetOf(foShrinkToFit));
    EXPECT_EQ(F.XFAlignment & 0x80, 0);
    F.SetFormatOptions(SetOf(foWrapText, foShrinkToFit));
    EXPECT_EQ(F.GetFormatOptions(), SetOf(foWrapText, foShrinkToFit));
    F.SetFormatOptions(0);
    EXPECT_EQ(F.GetFormatOptions(), 0);
    // With no options, the indent word is zero again, so the shrink-to-fit bit was cleared there.
    EXPECT_EQ(F.XFIndent, 0);
}

// Each case gives the angle written, the code stored and the angle read back.
TEST_F(CellFormats, RotationCodes)
{
    struct TCase {
        int16_t Written;
        int Code;
        int16_t Read;
    };
    // 0 to 90 are stored as they are; -1 to -90 become 90 minus the angle (-45 gives 135); 91 to
    // 254 are clamped to 90; 255 and above to 255; below -90 to -90, code 180.
    const TCase Cases[] = {
        {0, 0, 0}, {45, 45, 45}, {90, 90, 90}, {-1, 91, -1}, {-45, 135, -45}, {-90, 180, -90},
        {91, 90, 90}, {200, 90, 90}, {254, 90, 90}, {255, 255, 255}, {1000, 255, 255}, {-100, 180, -90},
    };
    for (const TCase& C : Cases) {
        TCellFormat& F = New();
        F.SetRotation(C.Written);
        // Streams the written angle into the failure message so a failing case names itself.
        EXPECT_EQ(XF::Rotation.Get(F), unsigned(C.Code)) << C.Written;
        EXPECT_EQ(F.GetRotation(), C.Read) << C.Written;
    }
    // Codes 181 to 254 are not written by the setter; they read as 90 - code.
    TCellFormat& F = New();
    // Puts a code the setter never produces straight into the field.
    XF::Rotation.Put(F, 200);
    EXPECT_EQ(F.GetRotation(), -110);
}

// A new list holds exactly 50 built-in entries, positions 0 to 49.
TEST_F(CellFormats, BuiltInNumberFormats)
{
    ASSERT_EQ(Formats.NumberFormats.size(), 50u);
    EXPECT_EQ(Formats.NumberFormatText(0), "");
    EXPECT_EQ(Formats.NumberFormatText(2), "0.00");
    EXPECT_EQ(Formats.NumberFormatText(13), "# ?" "?/??");
    EXPECT_EQ(Formats.NumberFormatText(22), "m/d/yy h:mm");
    // The texts spreadsheet programs show: month abbreviations, seconds as a
    // mask reads them, the engineering notation without a blank.
    EXPECT_EQ(Formats.NumberFormatText(17), "mmm-yy");
    EXPECT_EQ(Formats.NumberFormatText(21), "h:mm:ss");
    EXPECT_EQ(Formats.NumberFormatText(48), "##0.0E+0");
    // Positions 23 to 36 have no built-in text.
    for (int I = 23; I <= 36; ++I)
        EXPECT_EQ(Formats.NumberFormatText(I), "") << I;
    EXPECT_EQ(Formats.NumberFormatText(44), "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)");
    EXPECT_EQ(Formats.NumberFormatText(49), "@");
    // Stored entries start with a marker byte, zero for every built-in; NumberFormatText returns
    // the text without it.
    for (int I = 0; I < 50; ++I)
        EXPECT_EQ(Formats.NumberFormats[static_cast<size_t>(I)][0], '\0');
}

// SetNumberFormat reuses the position of an equal existing text, or else appends one.
TEST_F(CellFormats, NumberFormatWriteFindsOrAppends)
{
    TCellFormat& F = New();
    F.SetNumberFormat("0.00");
    // "0.00" is built-in position 2, so nothing is added.
    EXPECT_EQ(F.NumberFormatIndex, 2);
    F.SetNumberFormat("0.0\" o'clock\"");
    // A new text goes to the first free position, 50.
    EXPECT_EQ(F.NumberFormatIndex, 50);
    EXPECT_EQ(F.GetNumberFormat(), "0.0\" o'clock\"");
    New().SetNumberFormat("0.0\" o'clock\"");
    // A second format using the same text finds it, so the list stays at 51.
    EXPECT_EQ(Formats.NumberFormats.size(), 51u);
    F.SetNumberFormat("");
    // The empty text means General and is stored as index -1, not as a list entry.
    EXPECT_EQ(F.NumberFormatIndex, -1);
    EXPECT_EQ(F.GetNumberFormat(), "");
    // Too long: refused, nothing changes.
    F.SetNumberFormat("0");
    EXPECT_THROW(F.SetNumberFormat(std::string(256, '#')), Exception);
    // The refused 256-character text leaves the index set by the "0" call before it (built-in 1)
    // and adds nothing.
    EXPECT_EQ(F.NumberFormatIndex, 1);
    EXPECT_EQ(Formats.NumberFormats.size(), 51u);
}

// Entries can be placed at a given position, with raw 8-bit or 16-bit bytes.
TEST_F(CellFormats, NumberFormatEntries)
{
    // Placing at 164 grows the list with empty entries.
    Formats.SetNumberFormatAt("0.000", 164);
    // Position 164 makes the list 165 long; 50 to 163 are filled with empty entries.
    ASSERT_EQ(Formats.NumberFormats.size(), 165u);
    EXPECT_EQ(Formats.NumberFormats[100], "");
    EXPECT_EQ(Formats.NumberFormatText(100), "");
    EXPECT_EQ(Formats.NumberFormatText(164), "0.000");
    TCellFormat& F = New();
    // An index pointing at a filler entry reads as General.
    F.NumberFormatIndex = 100;
    EXPECT_EQ(F.GetNumberFormat(), "");

    // A 16-bit entry: marker, then UTF-16LE.
    Formats.SetRawNumberFormatAt(std::string("\x01" "0\0.\0\xAC\x20", 7), 165);
    EXPECT_EQ(Formats.NumberFormatText(165), "0.€");
    // A length that counts the marker: the odd byte is not a character.
    Formats.SetRawNumberFormatAt(std::string("\x01" "0\0.", 4), 166);
    EXPECT_EQ(Formats.NumberFormatText(166), "0");
    // An entry with no marker and no whole 16-bit character reads empty.
    Formats.SetRawNumberFormatAt("@", 167);
    EXPECT_EQ(Formats.NumberFormatText(167), "");

    // Positions outside the list read as General instead of failing.
    F.NumberFormatIndex = 5000;
    EXPECT_EQ(F.GetNumberFormat(), "");
    // Both ends outside 0 to 65535 are refused.
    EXPECT_THROW(Formats.SetNumberFormatAt("0", -1), Exception);
    EXPECT_THROW(Formats.SetNumberFormatAt("0", 65536), Exception);
}

// Appended entries spelled General, in either case shown, read as the empty text, like index -1.
TEST_F(CellFormats, AppendedGeneralMeansNoNumberFormat)
{
    Formats.AppendNumberFormat("General");
    Formats.AppendNumberFormat("GENERAL");
    Formats.AppendNumberFormat("0.0");
    // Both General entries still take a position, so later indexes stay in step with the file's
    // order.
    ASSERT_EQ(Formats.NumberFormats.size(), 53u);
    EXPECT_EQ(Formats.NumberFormatText(50), "");
    EXPECT_EQ(Formats.NumberFormatText(51), "");
    EXPECT_EQ(Formats.NumberFormatText(52), "0.0");
}

// Reset drops every format and every entry past the built-ins; ResetWithDefault then adds a single
// format.
TEST_F(CellFormats, ResetKeepsBuiltInsAndResetWithDefaultAddsOneFormat)
{
    Formats.SetNumberFormatAt("x", 200);
    Formats.Reset();
    EXPECT_EQ(Formats.Count(), 0);
    EXPECT_EQ(Formats.NumberFormats.size(), 50u);
    Formats.ResetWithDefault();
    EXPECT_EQ(Formats.Count(), 1);
    // The one default format sits at position 0 and is named after it.
    EXPECT_EQ(Formats[0].Name, "Format 0");
}

// --- XF records of every version, built byte by byte. -----------------------

std::vector<uint8_t> Bytes(std::initializer_list<int> Values)
{
    // Each int is cut to its low eight bits, so record bytes can be written as plain numbers.
    std::vector<uint8_t> Out;
    for (const int V : Values)
        Out.push_back(static_cast<uint8_t>(V));
    return Out;
}

// A 20-byte body whose words are copied into the image as they stand.
TEST_F(CellFormats, LoadXF8TakesTheImageAsItIs)
{
    const auto Body = Bytes({
        0x06, 0x00,             // font 6
        0xA4, 0x00,             // number format 164
        0x03, 0x00,             // locked, hidden
        0x2B, 0xB4,             // right, wrap, vertical bottom, rotation 180
        0x13, 0x00,             // indent 3, shrink to fit
        0x21, 0x43,             // left thin, right medium, top dashed, bottom dotted
        0x0A, 0x46,             // left colour 10, right colour 12, diagonal down
        0x11, 0x09, 0xC6, 0x04, // top 17, bottom 18, diagonal 24, diag style 6, pattern 1
        0x0D, 0x05,             // pattern colour 13, background colour 10
    });
    TCellFormat& F = New();
    // Loads the record from a cursor over Body.
    F.LoadXF8(TByteCursor(Body));
    EXPECT_EQ(F.FontIndex, 6);
    EXPECT_EQ(F.NumberFormatIndex, 164);
    EXPECT_EQ(F.GetProtection(), SetOf(cpLocked, cpHidden));
    EXPECT_EQ(F.GetHorizAlignment(), chaRight);
    EXPECT_EQ(F.GetFormatOptions(), SetOf(foWrapText, foShrinkToFit));
    EXPECT_EQ(F.GetVertAlignment(), cvaBottom);
    // Stored code 180 reads as -90, as in the rotation table above.
    EXPECT_EQ(F.GetRotation(), -90);
    EXPECT_EQ(F.GetIndent(), 3);
    EXPECT_EQ(F.GetBorderStyle(bdLeft), cbsThin);
    EXPECT_EQ(F.GetBorderStyle(bdRight), cbsMedium);
    EXPECT_EQ(F.GetBorderStyle(bdTop), cbsDashed);
    EXPECT_EQ(F.GetBorderStyle(bdBottom), cbsDotted);
    EXPECT_EQ(F.GetBorderColor(bdLeft), xcRed);
    EXPECT_EQ(F.GetBorderColor(bdRight), xcBlue);
    EXPECT_EQ(F.GetBorderDiagLines(), dlDown);
    EXPECT_EQ(F.GetBorderColor(bdTop), xcGreen);
    EXPECT_EQ(F.GetBorderColor(bdBottom), xcDarkBlue);
    EXPECT_EQ(F.GetBorderColor(bdDiag), xc24);
    EXPECT_EQ(F.GetBorderStyle(bdDiag), cbsDouble);
    EXPECT_EQ(F.GetFillPatternPattern(), 1);
    EXPECT_EQ(F.GetFillPatternForeColor(), xcYellow);
    EXPECT_EQ(F.GetFillPatternBackColor(), xcRed);
}

// A 16-byte body whose fields are moved into the newer layout.
TEST_F(CellFormats, LoadXF5ConvertsEveryField)
{
    const auto Body = Bytes({
        0x05, 0x00,             // font 5
        0x0E, 0x00,             // number format 14
        0xF5, 0xFF,             // locked, style, parent 0xFFF
        0x0A, 0x7E,             // centre, wrap, vertical top; orientation 2; used attributes 0x1F
        0x0A, 0x06,             // pattern colour 10, background colour 12
        0x41, 0x24,             // pattern 1, bottom style 1, bottom colour 18
        0x92, 0x20,             // top style 2, left style 2, right style 2, top colour 16
        0x08, 0x0D,             // left colour 8, right colour 26
    });
    TCellFormat& F = New();
    F.LoadXF5(TByteCursor(Body));
    EXPECT_EQ(F.FontIndex, 5);
    EXPECT_EQ(F.NumberFormatIndex, 14);
    // The whole third word is kept, style and parent bits included, not only the protection bits.
    EXPECT_EQ(F.XFProtection, 0xFFF5);
    EXPECT_EQ(F.GetHorizAlignment(), chaCenter);
    EXPECT_EQ(F.GetFormatOptions(), SetOf(foWrapText));
    EXPECT_EQ(F.GetVertAlignment(), cvaTop);
    // Orientation 2 becomes rotation 90; the orientation test below lists all four codes.
    EXPECT_EQ(F.GetRotation(), 90);
    // The used-attribute bits 0x1F are moved up by ten: 0x1F << 10 = 0x7C00.
    EXPECT_EQ(F.XFIndent, 0x7C00);
    EXPECT_EQ(F.GetFillPatternForeColor(), xcRed);
    EXPECT_EQ(F.GetFillPatternBackColor(), xcBlue);
    EXPECT_EQ(F.GetFillPatternPattern(), 1);
    EXPECT_EQ(F.GetBorderStyle(bdBottom), cbsThin);
    EXPECT_EQ(F.GetBorderColor(bdBottom), xcDarkBlue);
    EXPECT_EQ(F.GetBorderStyle(bdTop), cbsMedium);
    EXPECT_EQ(F.GetBorderStyle(bdLeft), cbsMedium);
    EXPECT_EQ(F.GetBorderStyle(bdRight), cbsMedium);
    EXPECT_EQ(F.GetBorderColor(bdTop), xcDarkRed);
    EXPECT_EQ(F.GetBorderColor(bdLeft), xcBlack);
    EXPECT_EQ(F.GetBorderColor(bdRight), xc26);
    // Excel 5 has no diagonal borders.
    EXPECT_EQ(F.GetBorderColor(bdDiag), 0);
    EXPECT_EQ(F.GetBorderStyle(bdDiag), cbsNone);
    EXPECT_EQ(F.GetBorderDiagLines(), dlNone);
}

// Orientation codes 0 to 3 become rotations 0, 255, 90 and -90.
TEST_F(CellFormats, LoadXF5OrientationCodes)
{
    const int Expected[4] = {0, 255, 90, -90};
    for (int Orientation = 0; Orientation < 4; ++Orientation) {
        // Only the orientation byte changes between cases; the other bytes stay the same.
        const auto Body = Bytes({0, 0, 0, 0, 1, 0, 0x20, Orientation, 0, 0, 0, 0, 0, 0, 0, 0});
        TCellFormat& F = New();
        F.LoadXF5(TByteCursor(Body));
        EXPECT_EQ(F.GetRotation(), Expected[Orientation]) << Orientation;
    }
}

TEST_F(CellFormats, LoadXF4)
{
    // Without FORMAT records of the file the index names a built-in format.
    const auto Body = Bytes({
        0x07,       // font 7
        0x02,       // number format 2
        0x02, 0x00, // hidden, not locked
        0x9B,       // horizontal 3 (right), wrap, vertical 1 (centre), orientation 2
        0x00,       // used attributes
        0x51, 0x5A, // pattern 17, pattern colour 9, background colour 11
        0x51, 0x0A, 0x03, 0x62, // top thin colour 10, left 2 colour 1, bottom 3, right 2 colour 12
    });
    TCellFormat& F = New();
    F.LoadXF4(TByteCursor(Body));
    EXPECT_EQ(F.FontIndex, 7);
    EXPECT_EQ(F.NumberFormatIndex, 2);
    EXPECT_EQ(F.GetNumberFormat(), "0.00");
    EXPECT_EQ(F.GetProtection(), SetOf(cpHidden));
    EXPECT_EQ(F.GetHorizAlignment(), chaRight);
    EXPECT_EQ(F.GetFormatOptions(), SetOf(foWrapText));
    EXPECT_EQ(F.GetVertAlignment(), cvaCenter);
    EXPECT_EQ(F.GetRotation(), 90);
    // The fill as the record holds it: the pattern colour does not force a
    // solid pattern or a white background.
    EXPECT_EQ(F.GetFillPatternPattern(), 17);
    // Pattern colour 9 and background 11 come through as these colours.
    EXPECT_EQ(F.GetFillPatternForeColor(), xcWhite);
    EXPECT_EQ(F.GetFillPatternBackColor(), xcBrightGreen);
    EXPECT_EQ(F.GetBorderStyle(bdTop), cbsThin);
    EXPECT_EQ(F.GetBorderColor(bdTop), xcRed);
    EXPECT_EQ(F.GetBorderStyle(bdLeft), cbsMedium);
    EXPECT_EQ(F.GetBorderColor(bdLeft), xc1);
    EXPECT_EQ(F.GetBorderStyle(bdBottom), cbsDashed);
    EXPECT_EQ(F.GetBorderColor(bdBottom), xc0);
    EXPECT_EQ(F.GetBorderStyle(bdRight), cbsMedium);
    EXPECT_EQ(F.GetBorderColor(bdRight), xcBlue);

    // A format without a fill gets none.
    const auto Plain = Bytes({0, 0, 1, 0, 0x20, 0, 0, 0, 0, 0, 0, 0});
    TCellFormat& G = New();
    G.LoadXF4(TByteCursor(Plain));
    EXPECT_EQ(G.GetFillPatternPattern(), 0);
    // A background of zero is kept, not turned into xcAutomatic.
    EXPECT_EQ(G.GetFillPatternBackColor(), 0);
    EXPECT_EQ(G.GetProtection(), SetOf(cpLocked));
    EXPECT_EQ(G.GetVertAlignment(), cvaBottom);

    // With the file's FORMAT records (after the built-ins), index n is the
    // file's n-th one.
    Formats.AppendNumberFormat("General");
    Formats.AppendNumberFormat("0.0%");
    const auto Second = Bytes({0, 1, 1, 0, 0x20, 0, 0, 0, 0, 0, 0, 0});
    TCellFormat& H = New();
    H.LoadXF4(TByteCursor(Second));
    // Two entries were appended after the 50 built-ins, so file index 1 becomes 50 + 1 = 51.
    EXPECT_EQ(H.NumberFormatIndex, 51);
    EXPECT_EQ(H.GetNumberFormat(), "0.0%");
}

// Both versions share the one output layout; fields they lack keep their defaults.
TEST_F(CellFormats, LoadXF3AndXF2)
{
    const auto Body3 = Bytes({
        0x05, 0x00, // font 5, number format 0
        0x01, 0x00, // locked
        0x0A, 0x00, // centre, wrap
        0x01, 0x02, // pattern 1, pattern colour 8
        0x00, 0x00, 0x11, 0x00, // bottom thin in colour 2
    });
    TCellFormat& F = New();
    F.LoadXF3(TByteCursor(Body3));
    EXPECT_EQ(F.FontIndex, 5);
    EXPECT_EQ(F.GetHorizAlignment(), chaCenter);
    EXPECT_EQ(F.GetFormatOptions(), SetOf(foWrapText));
    EXPECT_EQ(F.GetVertAlignment(), cvaBottom);
    EXPECT_EQ(F.GetFillPatternPattern(), 1);
    EXPECT_EQ(F.GetFillPatternForeColor(), xcBlack);
    EXPECT_EQ(F.GetBorderStyle(bdBottom), cbsThin);
    EXPECT_EQ(F.GetBorderColor(bdBottom), xc2);
    EXPECT_EQ(F.GetBorderStyle(bdTop), cbsNone);

    const auto Body2 = Bytes({
        0x01, 0x00, // font 1
        0x82,       // number format 2, hidden, not locked
        0x4B,       // right; left and bottom borders
    });
    TCellFormat& G = New();
    G.LoadXF2(TByteCursor(Body2));
    EXPECT_EQ(G.FontIndex, 1);
    // The index taken from the byte points at built-in 2.
    EXPECT_EQ(G.GetNumberFormat(), "0.00");
    EXPECT_EQ(G.GetProtection(), SetOf(cpHidden));
    EXPECT_EQ(G.GetHorizAlignment(), chaRight);
    EXPECT_EQ(G.GetBorderStyle(bdLeft), cbsThin);
    EXPECT_EQ(G.GetBorderStyle(bdBottom), cbsThin);
    EXPECT_EQ(G.GetBorderStyle(bdRight), cbsNone);
    EXPECT_EQ(G.GetBorderStyle(bdTop), cbsNone);
}

// Each loader is given a body one byte shorter than it needs and must throw before changing any
// field.
TEST_F(CellFormats, ShortXFRecordsThrowAndLeaveTheFormat)
{
    struct TCase {
        void (TCellFormat::*Load)(TByteCursor);
        size_t Size;
    };
    const TCase Cases[] = {{&TCellFormat::LoadXF8, 20}, {&TCellFormat::LoadXF5, 16},
                           {&TCellFormat::LoadXF4, 12}, {&TCellFormat::LoadXF3, 12}, {&TCellFormat::LoadXF2, 4}};
    for (const TCase& C : Cases) {
        // Filled with 0x11, not zero, so a field read before the throw would differ from its
        // default.
        std::vector<uint8_t> Body(C.Size - 1, 0x11);
        TCellFormat& F = New();
        // Calls the loader through the member pointer; the cursor is named, for the exception
        // text.
        EXPECT_THROW((F.*C.Load)(TByteCursor(Body, "XF record")), Exception) << C.Size;
        EXPECT_EQ(F.FontIndex, 0);
        EXPECT_EQ(F.XFAlignment, TCellFormat::DefaultXFAlignment);
        // The number format was not touched either, keeping the unset -1.
        EXPECT_EQ(F.NumberFormatIndex, -1);
    }
}

} // namespace
