// Row, column, merged-cell and sheet-setting records: built record streams
// of each version read into a sheet.
#include "BiffBuilder.h"

#include "model/Exception.h"
#include "model/Tabulon.h"
#include "model/XLSUtils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TBytes Words(std::initializer_list<uint16_t> Values)
{
    TBytes B;
    for (const uint16_t V : Values)
        PutU16(B, V);
    return B;
}

void PutF64(TBytes& B, double V)
{
    uint64_t Bits;
    std::memcpy(&Bits, &V, 8);
    PutU32(B, static_cast<uint32_t>(Bits));
    PutU32(B, static_cast<uint32_t>(Bits >> 32));
}

TBytes F64(double V)
{
    TBytes B;
    PutF64(B, V);
    return B;
}

TBytes Then(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TBytes Utf16(const std::u16string& Text)
{
    TBytes B;
    for (const char16_t C : Text)
        PutU16(B, C);
    return B;
}

// BOF of BIFF5: version 0x0500, type, build, year.
TBytes BOF5(uint16_t Type)
{
    return Rec(0x0809, Words({0x0500, Type, 0x0DBB, 0x07CC}));
}

// A workbook of Version whose one worksheet holds Records.
TBytes SheetStream(TExcelVersion Version, const TBytes& Records)
{
    switch (Version) {
    case xvExcel21:
        return Cat({BOFOld(0x0009, 0x0010), Records, EOFRec()});
    case xvExcel30:
        return Cat({BOFOld(0x0209, 0x0010), Records, EOFRec()});
    case xvExcel40:
        return Cat({BOFOld(0x0409, 0x0010), Records, EOFRec()});
    case xvExcel50:
        return Cat({BOF5(0x0005), BoundSheet5("S"), EOFRec(), BOF5(0x0010), Records, EOFRec()});
    default:
        return Cat({BOF8(0x0005), BoundSheet8("S"), EOFRec(), BOF8(0x0010), Records, EOFRec()});
    }
}

// Reads a one-sheet workbook; the read must succeed.
TSheet& Read(TTabulon& XLS, TExcelVersion Version, const TBytes& Records)
{
    XLS.Clear();
    XLS.ClearSheets();
    const TBytes Bytes = SheetStream(Version, Records);
    if (Version >= xvExcel50)
        XLS.ReadWorkbookStream(Bytes, Version);
    else
        XLS.ReadBytes(Bytes);
    return XLS.Sheets()[0];
}

const char* VersionName(TExcelVersion V)
{
    switch (V) {
    case xvExcel21: return "BIFF2";
    case xvExcel30: return "BIFF3";
    case xvExcel40: return "BIFF4";
    case xvExcel50: return "BIFF5";
    default: return "BIFF8";
    }
}

constexpr TExcelVersion AllVersions[] = {xvExcel21, xvExcel30, xvExcel40, xvExcel50, xvExcel97};

// The records every version shares, each with the value it sets.
TEST(SheetRecords, SettingsOfEveryVersion)
{
    for (const TExcelVersion V : AllVersions) {
        TTabulon XLS;
        const TSheet& S = Read(XLS, V,
                               Cat({Rec(0x000C, Words({42})), Rec(0x000F, Words({0})), Rec(0x0010, F64(0.25)),
                                    Rec(0x0011, Words({1})), Rec(0x0055, Words({12})),
                                    Rec(0x0041, Words({0x0102, 3, 3, 2, 0}))}));
        const char* N = VersionName(V);
        EXPECT_EQ(S.CalcCount, 42) << N;
        EXPECT_EQ(S.Options, SetOf(soGridlines, soRowColHeadings, soR1C1Mode, soIteration, soShowZeros)) << N;
        EXPECT_EQ(S.Delta, 0.25) << N;
        EXPECT_EQ(S.DefaultColWidth, 12) << N;
        EXPECT_EQ(S.FixedRows, 3) << N;
        EXPECT_EQ(S.FixedCols, 2) << N;
    }
    // REFMODE 1 (A1) and ITERATION 0 take the options out again.
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel97,
                           Cat({Rec(0x000F, Words({0})), Rec(0x0011, Words({1})), Rec(0x000F, Words({1})),
                                Rec(0x0011, Words({0}))}));
    EXPECT_EQ(S.Options, SetOf(soGridlines, soRowColHeadings, soShowZeros));
}

TEST(SheetRecords, SettingsFromBIFF3On)
{
    for (const TExcelVersion V : {xvExcel30, xvExcel40, xvExcel50, xvExcel97}) {
        TTabulon XLS;
        const TSheet& S = Read(XLS, V,
                               Cat({Rec(0x0225, Words({0x0001, 315})), Rec(0x0082, Words({0})),
                                    Rec(0x0080, Words({29, 17, 2, 3})), Rec(0x0081, Words({0x04C1}))}));
        const char* N = VersionName(V);
        EXPECT_EQ(S.DefaultRowHeight, 315) << N;
        EXPECT_EQ(S.GridSet, 0) << N;
        EXPECT_EQ(S.RowGutter, 29) << N;
        EXPECT_EQ(S.ColGutter, 17) << N;
        EXPECT_EQ(S.RowOutlineLevels, 2) << N;
        EXPECT_EQ(S.ColOutlineLevels, 3) << N;
        EXPECT_EQ(S.WorkspaceOptions, SetOf(woShowAutoBreaks, woRowSumsBelow, woColSumsRight, woOutlineSymbols))
            << N;
    }
    TTabulon XLS;
    EXPECT_EQ(Read(XLS, xvExcel97, Rec(0x0081, Words({0x0120}))).WorkspaceOptions,
              SetOf(woApplyStyles, woFitToPage));
    // BIFF2 keeps the height in the low 15 bits.
    EXPECT_EQ(Read(XLS, xvExcel21, Rec(0x0025, Words({0x8000 | 255}))).DefaultRowHeight, 255);
    // A record that stops before the height leaves the default.
    EXPECT_EQ(Read(XLS, xvExcel97, Cat({Rec(0x0225, Words({0x0001})), Rec(0x000C, Words({7}))})).DefaultRowHeight, 0);
    EXPECT_EQ(XLS.Sheets()[0].CalcCount, 7);
}

TEST(SheetRecords, Window2OptionsAndMagnification)
{
    // The flags change only the five options they carry.
    const TBytes RefIter = Cat({Rec(0x000F, Words({0})), Rec(0x0011, Words({1}))});
    const TBytes Window8 = Rec(0x023E, Words({0x06B6, 0, 0, 64, 0, 60, 85, 0, 0}));
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel97, Then(RefIter, Window8));
    EXPECT_EQ(S.Options, SetOf(soGridlines, soRowColHeadings, soR1C1Mode, soIteration, soShowZeros));
    EXPECT_EQ(S.ZoomPreview, 60);
    EXPECT_EQ(S.Zoom, 85);
    // Magnifications are BIFF8 fields; a 10-byte record (chart sheets) and
    // BIFF5 leave them.
    EXPECT_EQ(Read(XLS, xvExcel97, Rec(0x023E, Words({0x0009, 0, 0, 64, 0}))).Options,
              SetOf(soShowFormulas, soFrozenPanes));
    EXPECT_EQ(XLS.Sheets()[0].Zoom, 100);
    EXPECT_EQ(Read(XLS, xvExcel50, Rec(0x023E, Words({0x06B6, 0, 0, 0, 0, 60, 85}))).Zoom, 100);
    // BIFF2: one byte per option.
    const TBytes Window2 = Rec(0x003E, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(Read(XLS, xvExcel21, Window2).Options, SetOf(soRowColHeadings, soShowFormulas, soFrozenPanes));
}

// The percentage, rounded with halves to the even neighbour; a ratio that
// has no value or does not fit leaves the zoom and the read goes on.
TEST(SheetRecords, MagnificationRatio)
{
    struct Case {
        uint16_t Num, Den, Zoom;
    };
    const Case Cases[] = {
        {3, 4, 75}, {1, 3, 33}, {2, 3, 67}, {1, 8, 12}, {3, 8, 38}, {1, 200, 0}, {655, 1, 65500},
        {1, 0, 100},     // no denominator
        {65535, 1, 100}, // 6,553,500 %
    };
    for (const Case& C : Cases) {
        TTabulon XLS;
        const TSheet& S = Read(XLS, xvExcel97, Cat({Rec(0x00A0, Words({C.Num, C.Den})), Rec(0x000C, Words({7}))}));
        EXPECT_EQ(S.Zoom, C.Zoom) << C.Num << "/" << C.Den;
        EXPECT_EQ(S.CalcCount, 7) << C.Num << "/" << C.Den;
    }
}

TEST(SheetRecords, RowRecordsKeepTheirSixWords)
{
    for (const TExcelVersion V : {xvExcel30, xvExcel40, xvExcel50, xvExcel97}) {
        TTabulon XLS;
        const TSheet& S = Read(XLS, V,
                               Cat({Rec(0x0208, Words({3, 0, 6, 600, 0, 0, 0x0140, 15})),
                                    Rec(0x0208, Words({9, 1, 2, 0x80FF, 0, 0, 0x01A2, 0x0FFF})),
                                    Rec(0x0208, Words({1, 2, 3, 4, 5, 6, 7}))})); // short: skipped
        ASSERT_EQ(S.RowInfoCount(), 2) << VersionName(V);
        EXPECT_EQ(S.RowInfo[0], (std::array<uint16_t, 6>{3, 0, 6, 600, 0x0140, 15}));
        EXPECT_EQ(S.RowInfo[1], (std::array<uint16_t, 6>{9, 1, 2, 0x80FF, 0x01A2, 0x0FFF}));
    }
    // BIFF2: no option flags and no format the model could name.
    TBytes Row2 = Words({4, 1, 3, 0x8000 | 255, 0});
    Row2.insert(Row2.end(), {1, 0x20, 0x00, 0x41, 0x02, 0x03});
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel21, Rec(0x0008, Row2));
    ASSERT_EQ(S.RowInfoCount(), 1);
    EXPECT_EQ(S.RowInfo[0], (std::array<uint16_t, 6>{4, 1, 3, 0x80FF, 0, 0}));
}

TEST(SheetRecords, ColumnFormats)
{
    for (const TExcelVersion V : {xvExcel30, xvExcel40, xvExcel50, xvExcel97}) {
        TTabulon XLS;
        // 0x1201: hidden, outline level 2, collapsed. 11-byte records occur too.
        TBytes Short = Words({4, 255, 100, 0, 0x0002});
        Short.push_back(0);
        const TSheet& S = Read(XLS, V,
                               Cat({Rec(0x007D, Words({2, 4, 4096, 15, 0x1201, 0})), Rec(0x007D, Short),
                                    Rec(0x007D, Words({1, 2, 3, 4}))})); // short: skipped
        ASSERT_EQ(S.ColumnFormats.Count(), 2) << VersionName(V);
        const TColumnFormat& A = S.ColumnFormats[0];
        EXPECT_EQ(A.GetCol1(), 2);
        EXPECT_EQ(A.GetCol2(), 4);
        EXPECT_EQ(A.GetWidth(), 4096);
        EXPECT_EQ(A.GetFormatIndex(), 15);
        EXPECT_TRUE(A.Hidden);
        EXPECT_EQ(A.GetOutlineLevel(), 2);
        EXPECT_TRUE(A.CollapsedOutline);
        EXPECT_FALSE(A.UnknownOptionsFlag);
        const TColumnFormat& B = S.ColumnFormats[1];
        EXPECT_EQ(B.GetCol2(), 255);
        EXPECT_FALSE(B.Hidden || B.CollapsedOutline || B.GetOutlineLevel());
        EXPECT_TRUE(B.UnknownOptionsFlag);
    }
    // BIFF2 column widths: first and last column as bytes, then the width.
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel21, Rec(0x0024, {1, 3, 0x00, 0x0C}));
    ASSERT_EQ(S.ColumnFormats.Count(), 1);
    EXPECT_EQ(S.ColumnFormats[0].GetCol1(), 1);
    EXPECT_EQ(S.ColumnFormats[0].GetCol2(), 3);
    EXPECT_EQ(S.ColumnFormats[0].GetWidth(), 3072);
    EXPECT_EQ(S.ColumnFormats[0].GetFormatIndex(), 0);
}

// Areas in the order of the records and within them; a count is bounded by
// the areas the record holds.
TEST(SheetRecords, MergedAreas)
{
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel97,
                           Cat({Rec(0x00E5, Words({2, 0, 0, 0, 3, 5, 6, 1, 1})),
                                Rec(0x00E5, Words({9, 7, 8, 2, 2})),    // claims 9, holds 1
                                Rec(0x00E5, Words({1, 10, 10, 0, 1, 11, 11, 0, 1})), // claims 1, holds 2
                                Rec(0x00E5, Words({1, 12, 13}))}));     // holds none
    const int Expected[][4] = {{0, 0, 0, 3}, {5, 6, 1, 1}, {7, 8, 2, 2}, {10, 10, 0, 1}};
    ASSERT_EQ(S.MergedCells.Count(), 4);
    for (int I = 0; I < 4; ++I) {
        const TMergedCell& A = S.MergedCells[I];
        EXPECT_EQ(A.Row1, Expected[I][0]) << I;
        EXPECT_EQ(A.Row2, Expected[I][1]) << I;
        EXPECT_EQ(A.Col1, Expected[I][2]) << I;
        EXPECT_EQ(A.Col2, Expected[I][3]) << I;
    }
    // Some BIFF5 writers store merged areas too.
    EXPECT_EQ(Read(XLS, xvExcel50, Rec(0x00E5, Words({1, 0, 1, 0, 1}))).MergedCells.Count(), 1);
}

TEST(SheetRecords, MarginsAndPrintOptions)
{
    for (const TExcelVersion V : AllVersions) {
        TTabulon XLS;
        TBytes Records = Cat({Rec(0x0026, F64(0.5)), Rec(0x0027, F64(0.6)), Rec(0x0028, F64(0.7)),
                              Rec(0x0029, F64(0.8)), Rec(0x002A, Words({1})), Rec(0x002B, Words({1}))});
        const TPrintSettings& P = Read(XLS, V, Records).PrintSettings;
        const char* N = VersionName(V);
        EXPECT_EQ(P.MarginLeft, 0.5) << N;
        EXPECT_EQ(P.MarginRight, 0.6) << N;
        EXPECT_EQ(P.MarginTop, 0.7) << N;
        EXPECT_EQ(P.MarginBottom, 0.8) << N;
        EXPECT_EQ(P.Options, SetOf(psoPortrait, psoRowColHeading, psoGridlines)) << N;
    }
    // SETUP changes only its own five options; HCENTER 0 changes nothing.
    TBytes Setup = Words({1, 85, 2, 1, 1, 0x0019, 300, 300});
    PutF64(Setup, 0.3);
    PutF64(Setup, 0.4);
    PutU16(Setup, 3);
    TTabulon XLS;
    const TPrintSettings& P = Read(XLS, xvExcel97,
                                   Cat({Rec(0x002B, Words({1})), Rec(0x0083, Words({1})), Rec(0x0084, Words({1})),
                                        Rec(0x0084, Words({0})), Rec(0x0083, Words({0})), Rec(0x00A1, Setup)}))
                                  .PrintSettings;
    EXPECT_EQ(P.Options, SetOf(psoLeftToRight, psoNoColor, psoDraftQuality, psoGridlines, psoHorizCenter));
    EXPECT_EQ(P.PaperSize, psLetter);
    EXPECT_EQ(P.ScalingFactor, 85);
    EXPECT_EQ(P.StartingPage, 2);
    EXPECT_EQ(P.Resolution, 300);
    EXPECT_EQ(P.HeaderMargin, 0.3);
    EXPECT_EQ(P.FooterMargin, 0.4);
    EXPECT_EQ(P.Copies, 3);
}

// A 12-byte BIFF4 SETUP has no resolution, margins or copies; a 20-byte one
// has the resolution only.
TEST(SheetRecords, ShortSetupReadsWhatItHolds)
{
    TTabulon XLS;
    const TPrintSettings& P = Read(XLS, xvExcel40, Rec(0x00A1, Words({9, 50, 4, 1, 1, 0x0022}))).PrintSettings;
    EXPECT_EQ(P.PaperSize, psA4);
    EXPECT_EQ(P.ScalingFactor, 50);
    EXPECT_EQ(P.StartingPage, 4);
    EXPECT_EQ(P.Options, SetOf(psoPortrait, psoNotes));
    EXPECT_EQ(P.Resolution, 600);
    EXPECT_EQ(P.Copies, 1);
    TBytes Setup20 = Words({70, 100, 1, 0, 0, 0, 200, 200});
    Setup20.resize(20, 0x3F);
    const TPrintSettings& Q = Read(XLS, xvExcel97, Rec(0x00A1, Setup20)).PrintSettings;
    EXPECT_EQ(Q.PaperSize, 70); // a paper size without a name is kept
    EXPECT_EQ(Q.Options, 0u);
    EXPECT_EQ(Q.Resolution, 200);
    EXPECT_EQ(Q.HeaderMargin, 0);
    EXPECT_EQ(Read(XLS, xvExcel97, Rec(0x00A1, Words({1, 2, 3, 4, 5}))).PrintSettings.ScalingFactor, 100);
}

TEST(SheetRecords, HeaderAndFooterTexts)
{
    TTabulon XLS;
    // BIFF5: a count byte and text in the workbook's code page (1252: 0xE4 is ä).
    TBytes Header5 = {5, '&', 'C', 'S', 0xE4, 'x'};
    const TPrintSettings& P5 = Read(XLS, xvExcel50, Cat({Rec(0x0014, Header5), Rec(0x0015, {2, '&', 'P'})}))
                                   .PrintSettings;
    EXPECT_EQ(P5.GetHeader(), "&CS\xC3\xA4x");
    EXPECT_EQ(P5.GetFooter(), "&P");
    // BIFF8: count, option byte, 8-bit (Latin-1) or UTF-16 characters. An
    // empty record and a text longer than its record change nothing.
    TBytes Header8 = Then(Words({3}), Then({1}, Utf16(u"\u0416&D")));
    TBytes Footer8 = Then(Words({2}), {0, 'p', 0xE9});
    const TPrintSettings& P8 = Read(XLS, xvExcel97,
                                    Cat({Rec(0x0014, Header8), Rec(0x0015, Footer8), Rec(0x0014),
                                         Rec(0x0015, Then(Words({9}), {0, 'x'}))}))
                                   .PrintSettings;
    EXPECT_EQ(P8.GetHeader(), "\xD0\x96&D");
    EXPECT_EQ(P8.GetFooter(), "p\xC3\xA9");
}

// A header the page setup cannot hold keeps its first 255 characters
// instead of ending the read.
TEST(SheetRecords, OverlongHeaderKeepsItsFirst255Characters)
{
    TBytes Long = Then(Words({300}), {1});
    for (int I = 0; I < 300; ++I)
        PutU16(Long, I < 254 ? u'a' : u'\u00E9');
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel97, Cat({Rec(0x0015, Long), Rec(0x000C, Words({7}))}));
    EXPECT_EQ(S.PrintSettings.GetFooter(), std::string(254, 'a') + "\xC3\xA9");
    EXPECT_EQ(S.CalcCount, 7);
}

TEST(SheetRecords, PageBreaks)
{
    TTabulon XLS;
    // BIFF8: position, first and last column (row); only the position is
    // stored minus 1. The count is bounded by the breaks the record holds.
    const TPrintSettings& P = Read(XLS, xvExcel97,
                                   Cat({Rec(0x001B, Words({1, 10, 0, 255})), Rec(0x001A, Words({5, 3, 0, 65535}))}))
                                  .PrintSettings;
    ASSERT_EQ(P.HorizPagebreaks.Count(), 1);
    EXPECT_EQ(P.HorizPagebreaks[0].Row, 9);
    EXPECT_EQ(P.HorizPagebreaks[0].Col1, 0);
    EXPECT_EQ(P.HorizPagebreaks[0].Col2, 255);
    ASSERT_EQ(P.VertPagebreaks.Count(), 1);
    EXPECT_EQ(P.VertPagebreaks[0].Col, 2);
    EXPECT_EQ(P.VertPagebreaks[0].Row1, 0);
    EXPECT_EQ(P.VertPagebreaks[0].Row2, 65535);
    // Older versions: positions only, each break spanning the sheet.
    for (const TExcelVersion V : {xvExcel30, xvExcel40, xvExcel50}) {
        const TPrintSettings& Q =
            Read(XLS, V, Cat({Rec(0x001B, Words({2, 10, 20})), Rec(0x001A, Words({3, 4}))})).PrintSettings;
        const char* N = VersionName(V);
        ASSERT_EQ(Q.HorizPagebreaks.Count(), 2) << N;
        EXPECT_EQ(Q.HorizPagebreaks[0].Row, 9) << N;
        EXPECT_EQ(Q.HorizPagebreaks[1].Row, 19) << N;
        EXPECT_EQ(Q.HorizPagebreaks[1].Col1, 0) << N;
        EXPECT_EQ(Q.HorizPagebreaks[1].Col2, 255) << N;
        ASSERT_EQ(Q.VertPagebreaks.Count(), 1) << N;
        EXPECT_EQ(Q.VertPagebreaks[0].Col, 3) << N;
        EXPECT_EQ(Q.VertPagebreaks[0].Row2, 65535) << N;
    }
}

// HLINK: cell, class identifier and version, link flags, then the parts the
// flags name.
TBytes Hlink(uint16_t Row, uint16_t Col, uint32_t Flags, const TBytes& Rest)
{
    TBytes B = Words({Row, Row, Col, Col});
    B.resize(24, 0xD0); // the link's class identifier
    PutU32(B, 2);
    PutU32(B, Flags);
    return Then(B, Rest);
}

TBytes UrlMoniker(const std::u16string& Address, uint32_t Length = 0)
{
    TBytes B = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    const TBytes Text = Utf16(Address + u'\0');
    PutU32(B, Length ? Length : static_cast<uint32_t>(Text.size()));
    return Then(B, Text);
}

TBytes Description(const std::u16string& Text, uint32_t Count = 0)
{
    TBytes B;
    PutU32(B, Count ? Count : static_cast<uint32_t>(Text.size() + 1));
    return Then(B, Utf16(Text + u'\0'));
}

TEST(SheetRecords, Hyperlinks)
{
    TBytes FileMoniker = {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    PutU32(FileMoniker, 0);
    const TBytes Records = Cat({
        Rec(0x01B8, Hlink(2, 1, 0x17, Then(Description(u"Home"), UrlMoniker(u"http://example.org/")))),
        Rec(0x01B8, Hlink(5, 0, 0x03, UrlMoniker(u"https://example.org/\u00E4"))),
        // A place in the workbook, a file, lengths beyond the record: skipped.
        Rec(0x01B8, Hlink(6, 0, 0x08, Description(u"Sheet2!A1"))),
        Rec(0x01B8, Hlink(7, 0, 0x03, FileMoniker)),
        Rec(0x01B8, Hlink(8, 0, 0x03, UrlMoniker(u"http://a/", 4000))),
        Rec(0x01B8, Hlink(9, 0, 0x17, Then(Description(u"x", 3000), UrlMoniker(u"http://b/")))),
        Rec(0x01B8, Hlink(10, 0, 0x17, TBytes(3, 0))),
        Rec(0x000C, Words({7})),
    });
    TTabulon XLS;
    const TSheet& S = Read(XLS, xvExcel97, Records);
    ASSERT_EQ(S.Hyperlinks.size(), 2u);
    EXPECT_EQ(S.Hyperlinks[0].Text, "Home\thttp://example.org/");
    EXPECT_EQ(S.Hyperlinks[0].Key, CellKey(1, 2));
    EXPECT_EQ(S.Hyperlinks[1].Text, "https://example.org/\xC3\xA4\thttps://example.org/\xC3\xA4");
    EXPECT_EQ(S.Hyperlinks[1].Key, CellKey(0, 5));
    EXPECT_EQ(S.CalcCount, 7);
}

// Records of a sheet that no sheet substream holds change no sheet.
TEST(SheetRecords, OutsideASheetNothingChanges)
{
    TTabulon XLS;
    XLS.Clear();
    XLS.ClearSheets();
    XLS.ReadWorkbookStream(Cat({BOF8(0x0005), Rec(0x0208, Words({3, 0, 6, 600, 0, 0, 0x0140, 15})),
                                Rec(0x00E5, Words({1, 0, 0, 0, 3})), BoundSheet8("S"), EOFRec(), BOF8(0x0010),
                                EOFRec()}),
                           xvExcel97);
    EXPECT_EQ(XLS.Sheets()[0].RowInfoCount(), 0);
    EXPECT_EQ(XLS.Sheets()[0].MergedCells.Count(), 0);
}

} // namespace

namespace {

// A custom view keeps its own page setup between USERSVIEWBEGIN and
// USERSVIEWEND; the sheet's own stays.
TEST(SheetRecords, CustomViewsLeaveTheSheetsPageSetup)
{
    const TBytes View = Cat({Rec(0x01AA, TBytes(64, 0)), Rec(0x0014, Then(Words({4}), {0, 'V', 'i', 'e', 'w'})),
                             Rec(0x001B, Words({1, 10, 0, 255})), Rec(0x0026, F64(2)), Rec(0x01AB, Words({0}))});
    TTabulon XLS;
    const TPrintSettings& P =
        Read(XLS, xvExcel97,
             Cat({Rec(0x0014, Then(Words({5}), {0, 'S', 'h', 'e', 'e', 't'})), View, Rec(0x0027, F64(1))}))
            .PrintSettings;
    EXPECT_EQ(P.GetHeader(), "Sheet");
    EXPECT_EQ(P.HorizPagebreaks.Count(), 0);
    EXPECT_EQ(P.MarginLeft, -1);
    EXPECT_EQ(P.MarginRight, 1);
    // A view left open ends with its substream.
    const TBytes Open = Cat({BOF8(0x0005), BoundSheet8("A"), BoundSheet8("B"), EOFRec(), BOF8(0x0010),
                             Rec(0x01AA, TBytes(64, 0)), EOFRec(), BOF8(0x0010), Rec(0x0026, F64(3)), EOFRec()});
    XLS.Clear();
    XLS.ClearSheets();
    XLS.ReadWorkbookStream(Open, xvExcel97);
    EXPECT_EQ(XLS.Sheets()[1].PrintSettings.MarginLeft, 3);
}

} // namespace
