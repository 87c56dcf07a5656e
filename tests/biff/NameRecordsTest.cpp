// Names and references end to end: small workbook streams with NAME,
// SUPBOOK, EXTERNSHEET and EXTERNNAME records of BIFF8 and BIFF5, read by the
// reader and shown through the cell dump and the defined names.
#include "BiffBuilder.h"

#include "biff/XLSReader.h"
#include "codegen/CellDump.h"
#include "codegen/LineSink.h"
#include "codegen/UnitGenerator.h"
#include "formula/Names.h"
#include "model/Exception.h"
#include "model/Locale.h"
#include "model/Tabulon.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <sstream>

namespace {

std::string Dump(TTabulon& XLS)
{
    std::ostringstream Out;
    DumpCells(XLS, Out);
    return Out.str();
}


TBytes Formula(uint16_t Row, uint16_t Col, const TBytes& Tokens, const TBytes& Extra = {}, double Result = 1)
{
    TBytes B;
    PutU16(B, Row);
    PutU16(B, Col);
    PutU16(B, 15);
    uint64_t Bits;
    std::memcpy(&Bits, &Result, 8);
    for (int I = 0; I < 8; ++I)
        B.push_back(static_cast<uint8_t>(Bits >> (8 * I)));
    PutU16(B, 0);
    PutU32(B, 0);
    PutU16(B, static_cast<uint16_t>(Tokens.size()));
    return Rec(0x0006, Cat({B, Tokens, Extra}));
}

// NAME of BIFF8 (Biff8 true, 8-bit name with its flag byte) or BIFF5.
TBytes Name(const std::string& Text, const TBytes& Tokens, bool Biff8, uint16_t Options = 0, uint16_t Sheet = 0,
            const TBytes& Extra = {})
{
    TBytes B;
    PutU16(B, Options);
    B.push_back(0);
    B.push_back(static_cast<uint8_t>(Text.size()));
    PutU16(B, static_cast<uint16_t>(Tokens.size()));
    PutU16(B, 0);
    PutU16(B, Sheet);
    PutU32(B, 0);
    if (Biff8)
        B.push_back(0);
    B.insert(B.end(), Text.begin(), Text.end());
    return Rec(0x0018, Cat({B, Tokens, Extra}));
}

TBytes Double(double V)
{
    TBytes B = {0x01};
    uint64_t Bits;
    std::memcpy(&Bits, &V, 8);
    for (int I = 0; I < 8; ++I)
        B.push_back(static_cast<uint8_t>(Bits >> (8 * I)));
    return B;
}

// A formula's cached result that is no number: the 8 result bytes.
double ResultBytes(std::initializer_list<uint8_t> Bytes)
{
    uint8_t B[8] = {};
    std::copy(Bytes.begin(), Bytes.end(), B);
    double V;
    std::memcpy(&V, B, 8);
    return V;
}

struct TBook {
    TTabulon XLS;
    std::string Cells;
    std::string Error;
    explicit TBook(const TBytes& Stream, const char* StreamName = "Workbook")
    {
        std::setlocale(LC_ALL, "C");
        RefreshLocaleSeparators();
        try {
            TXLSReader(XLS).ReadBytes(MakeCompound({{StreamName, false, Stream, {}}}));
        } catch (const Exception& E) {
            Error = E.what();
        }
        Cells = Dump(XLS);
    }
    std::string NameDef(int I) { return XLS.AreaNames()[I].GetNameDef(); }
};

TEST(NameRecords, Biff8NamesSheetsAndOtherWorkbooks)
{
    TBytes ExternSheet;
    PutU16(ExternSheet, 4);
    // REF entries: another workbook's sheet X, this workbook's sheets First
    // to Chart, its sheet My Sheet, the add-ins.
    for (const uint16_t Entry : {0, 0, 0, /**/ 1, 0, 2, /**/ 1, 1, 1, /**/ 2, 0xFFFE, 0xFFFE})
        PutU16(ExternSheet, Entry);
    // SUPBOOKs: another workbook with two sheets, this workbook, add-ins.
    TBytes Other = {2, 0};
    const std::string Path = "\x01\x01" "Cdata\x03" "b.xls";
    PutU16(Other, static_cast<uint16_t>(Path.size()));
    Other.push_back(0);
    Other.insert(Other.end(), Path.begin(), Path.end());
    for (const std::string Sheet : {"X", "Y Z"}) {
        PutU16(Other, static_cast<uint16_t>(Sheet.size()));
        Other.push_back(0);
        Other.insert(Other.end(), Sheet.begin(), Sheet.end());
    }
    TBytes AddInName = {0, 0, 0, 0, 0, 0, 5, 0, 'E', 'D', 'A', 'T', 'E', 0, 0};
    const TBytes Globals = Cat({BoundSheet8("First"), BoundSheet8("My Sheet"), BoundSheet8("Chart", 2),
                                Rec(0x01AE, Other), Rec(0x01AE, {3, 0, 1, 4}), Rec(0x01AE, {1, 0, 1, 0x3A}),
                                Rec(0x0023, AddInName), Rec(0x0017, ExternSheet),
                                // Rate: My Sheet!$A$1; Print_Area of sheet 1 (built in); Both: a union.
                                Name("Rate", {0x3A, 0, 0, 0, 0, 0, 0}, true),
                                Name("\x06", {0x3B, 0, 0, 0, 0, 9, 0, 0, 0, 3, 0}, true, 0x20, 1),
                                Name("Const", {0x60, 0, 0, 0, 0, 0, 0, 0}, true, 0, 0,
                                     Cat({{1, 0, 0}, Double(1), Double(2)}))});
    TBytes Book = Cat({BOF8(0x0005), Globals, EOFRec(), BOF8(0x0010),
                       Formula(0, 0, {0x3A, 1, 0, 2, 0, 1, 0xC0}),       // First:Chart!B3
                       Formula(0, 1, {0x3A, 2, 0, 2, 0, 1, 0xC0}),       // 'My Sheet'!B3
                       Formula(0, 2, {0x23, 1, 0, 0, 0, 0x1E, 2, 0, 0x05}), // Rate*2
                       Formula(0, 3, {0x23, 9, 0, 0, 0}),                // a name beyond the table
                       Formula(0, 4, {0x3A, 9, 0, 2, 0, 1, 0xC0}),       // a REF index beyond the table
                       Formula(0, 5, {0x39, 3, 0, 1, 0, 0, 0, 0x44, 0, 0, 0, 0xC0, 0x42, 2, 0xFF, 0}),
                       Formula(0, 6, {0x20, 0, 0, 0, 0, 0, 0, 0, 0x41, 0xA3, 0}, Cat({{1, 1, 0}, Double(1),
                                                                                      Double(2), Double(3),
                                                                                      Double(4)})),
                       EOFRec(), BOF8(0x0010), EOFRec(), BOF8(0x0020), EOFRec()});
    TBook B(Book);
    ASSERT_EQ(B.Error, "");
    EXPECT_EQ(B.Cells, "0\t0\t0\tNumberFormula\t1\tFirst:Chart!B3\n"
                       "0\t0\t1\tNumberFormula\t1\t'My Sheet'!B3\n"
                       "0\t0\t2\tNumberFormula\t1\tRate*2\n"
                       "0\t0\t3\tNumberFormula\t1\t#NAME!\n"
                       "0\t0\t4\tNumberFormula\t1\t#NAME!B3\n"
                       "0\t0\t5\tNumberFormula\t1\tEDATE(A1)\n"
                       "0\t0\t6\tNumberFormula\t1\tMDETERM({1,2;3,4})\n");
    ASSERT_EQ(B.XLS.AreaNames().Count(), 3);
    EXPECT_EQ(B.XLS.AreaNames()[0].GetAreaName(), "Rate");
    EXPECT_EQ(B.NameDef(0), "'C:\\data\\[b.xls]X'!$A$1");
    EXPECT_EQ(B.XLS.AreaNames()[1].GetAreaName(), "Print_Area");
    EXPECT_EQ(B.XLS.AreaNames()[1].TabIndex, 1);
    EXPECT_EQ(B.NameDef(1), "'C:\\data\\[b.xls]X'!$A$1:$D$10");
    EXPECT_EQ(B.NameDef(2), "{1,2}");
    EXPECT_EQ(B.XLS.NameDefs().Name(1).Name, "\x06");
}

// A NAME or EXTERNNAME record that is cut short keeps its place: later
// names are still found by their positions.
TEST(NameRecords, ACutNameKeepsItsPlace)
{
    TBytes Cut = Name("Cut", {0x3B, 0, 0}, true);
    Cut[8] = 11; // the token count: a whole tArea3d
    TBytes ExternSheet;
    for (const uint16_t W : {1, 0, 0xFFFE, 0xFFFE})
        PutU16(ExternSheet, W);
    const TBytes Book = Cat({BOF8(0x0005), BoundSheet8("S"), Rec(0x01AE, {1, 0, 1, 0x3A}), Rec(0x0023, {0, 0, 0}),
                             Rec(0x0023, {0, 0, 0, 0, 0, 0, 5, 0, 'E', 'D', 'A', 'T', 'E', 0, 0}),
                             Rec(0x0017, ExternSheet), Cut, Name("Rate", {0x1E, 7, 0}, true), EOFRec(),
                             BOF8(0x0010), Formula(0, 0, {0x23, 2, 0, 0, 0}),
                             Formula(0, 1, {0x39, 0, 0, 2, 0, 0, 0, 0x42, 1, 0xFF, 0}), EOFRec()});
    TBook B(Book);
    ASSERT_EQ(B.Error, "");
    EXPECT_EQ(B.Cells, "0\t0\t0\tNumberFormula\t1\tRate\n"
                       "0\t0\t1\tNumberFormula\t1\tEDATE()\n");
    ASSERT_EQ(B.XLS.AreaNames().Count(), 2);
    EXPECT_EQ(B.XLS.AreaNames()[0].GetAreaName(), "Cut");
    EXPECT_EQ(B.NameDef(0), "Truncated ptg[3B]");
    EXPECT_EQ(B.NameDef(1), "7");
}

// BIFF5: each sheet has its own EXTERNSHEET list; names and 3-D references
// of this workbook name their sheets directly.
TEST(NameRecords, Biff5ListsPerSheet)
{
    const auto Extern = [](const std::string& Text) {
        TBytes B = {static_cast<uint8_t>(Text[0] == 3 ? Text.size() - 1 : Text.size())};
        B.insert(B.end(), Text.begin(), Text.end());
        return Rec(0x0017, B);
    };
    TBytes Bof5;
    PutU16(Bof5, 0x0500);
    PutU16(Bof5, 0x0005);
    PutU32(Bof5, 0);
    TBytes Bof5Sheet = Bof5;
    Bof5Sheet[2] = 0x10;
    const TBytes Ref3d = {0x3A, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0xC0, 0}; // Sheet B!A1
    const TBytes NameX = {0x39, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TBytes FormulaName = {0x23, 1, 0};
    FormulaName.resize(15, 0);
    TBytes Book = Cat({Rec(0x0809, Bof5), Extern("\x03Sheet B"), Extern("\x04"),
                       Name("col1_", Ref3d, false), BoundSheet5("A"), BoundSheet5("Sheet B"), EOFRec(),
                       Rec(0x0809, Bof5Sheet), Extern("\x04"), Extern("\x02"),
                       Formula(0, 0, FormulaName),
                       Formula(0, 1, NameX), // the list's entry 2: this sheet, no names of its own
                       Formula(0, 2, {0x3A, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0}),
                       Formula(0, 3, {0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xC0, 0}),
                       EOFRec(), Rec(0x0809, Bof5Sheet), Extern("\x04"), Extern("\x03Sheet B"),
                       Formula(0, 0, NameX), // entry 2 here: a sheet, whose names are the workbook's
                       EOFRec()});
    TBook B(Book, "Book");
    ASSERT_EQ(B.Error, "");
    EXPECT_EQ(B.Cells, "0\t0\t0\tNumberFormula\t1\tcol1_\n"
                       "0\t0\t1\tNumberFormula\t1\tcol1_\n"
                       "0\t0\t2\tNumberFormula\t1\t#REF!A1\n"
                       "0\t0\t3\tNumberFormula\t1\t#REF!A1\n"
                       "1\t0\t0\tNumberFormula\t1\tcol1_\n");
    EXPECT_EQ(B.NameDef(0), "'Sheet B'!A1");
}

// Array formulas and data tables: every cell shows the formula a spreadsheet
// shows, and the unit writes their values, after a comment with the formula.
TEST(NameRecords, ArrayFormulasAndDataTablesInTheUnit)
{
    TBytes Array = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const TBytes Tokens = {0x25, 0, 0, 1, 0, 2, 0xC0, 2, 0xC0, 0x41, 0xA3, 0}; // MDETERM(C1:C2)
    PutU16(Array, static_cast<uint16_t>(Tokens.size()));
    Array = Cat({Array, Tokens});
    TBytes Table;
    for (const uint16_t W : {5, 6})
        PutU16(Table, W);
    Table.insert(Table.end(), {1, 1});
    for (const uint16_t W : {0, 4, 0, 0, 0})
        PutU16(Table, W);
    // D1:D2 {="a管"&"cd"}, whose results are texts (each in a STRING record
    // after the formula, after the ARRAY record for the first cell); the
    // comment line writes characters other than plain ASCII by their codes.
    TBytes TextArray = {0, 0, 1, 0, 3, 3, 0, 0, 0, 0, 0, 0};
    const TBytes TextTokens = {0x17, 2, 1, 'a', 0, 0xA1, 0x7B, 0x17, 2, 0, 'c', 'd', 0x08};
    PutU16(TextArray, static_cast<uint16_t>(TextTokens.size()));
    TextArray = Cat({TextArray, TextTokens});
    const double Text = ResultBytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    const TBytes Book = Cat({BOF8(0x0005), BoundSheet8("S"), EOFRec(), BOF8(0x0010),
                             Formula(0, 0, {0x01, 0, 0, 0, 0}, {}, 4.5), Rec(0x0221, Array),
                             Formula(0, 3, {0x01, 0, 0, 3, 0}, {}, Text), Rec(0x0221, TextArray),
                             Rec(0x0207, {4, 0, 0, 'a', 'b', 'c', 'd'}),
                             Formula(1, 0, {0x01, 0, 0, 0, 0}, {}, 5.5),
                             Formula(1, 3, {0x01, 0, 0, 3, 0}, {}, Text), Rec(0x0207, {4, 0, 0, 'a', 'b', 'c', 'd'}),
                             Formula(5, 1, {0x02, 5, 0, 1, 0}, {}, 7), Rec(0x0236, Table),
                             Formula(6, 1, {0x02, 5, 0, 1, 0}, {}, ResultBytes({1, 0, 1, 0, 0, 0, 0xFF, 0xFF})),
                             EOFRec()});
    TBook B(Book);
    ASSERT_EQ(B.Error, "");
    EXPECT_EQ(B.Cells, "0\t0\t0\tArrayFormula\t4.5\tMDETERM(C1:C2)\n"
                       "0\t0\t3\tArrayFormula\tabcd\t\"a管\"&\"cd\"\n"
                       "0\t1\t0\tNumberFormula\t5.5\tMDETERM(C1:C2)\n"
                       "0\t1\t3\tStringFormula\tabcd\t\"a管\"&\"cd\"\n"
                       "0\t5\t1\tNumberFormula\t7\tTABLE(,A5)\n"
                       "0\t6\t1\tBooleanFormula\tTRUE\tTABLE(,A5)\n");
    TStringListSink Sink;
    TUnitOptions Options;
    GenerateUnit(B.XLS, Options, Sink);
    std::string Cells;
    for (const std::string& Line : Sink.Lines)
        if (Line.find("XLS.Sheets[0].Write") != std::string::npos || Line.find("  //") == 0)
            Cells += Line + "\n";
    // The workbook has no XF records: format 15 does not exist, so the
    // unit names format 0.
    EXPECT_EQ(Cells, "  // A1:A2: {=MDETERM(C1:C2)}, an array formula; its cells are written as their values\n"
                     "  XLS.Sheets[0].WriteNumber(0,0,0,4.5);\n"
                     "  // D1:D2: {=\"a#31649\"&\"cd\"}, an array formula; its cells are written as their values\n"
                     "  XLS.Sheets[0].WriteString(3,0,0,'abcd');\n"
                     "  XLS.Sheets[0].WriteNumber(0,1,0,5.5);\n"
                     "  XLS.Sheets[0].WriteString(3,1,0,'abcd');\n"
                     "  // B6:B7: {=TABLE(,A5)}, a data table; its cells are written as their values\n"
                     "  XLS.Sheets[0].WriteNumber(1,5,0,7);\n"
                     "  XLS.Sheets[0].WriteBoolean(1,6,0,True);\n");

    // Past 2,000 cells the values go into tables: the same values, and the
    // comments among the block's statements.
    TBytes Blanks;
    for (uint16_t Row = 100; Row < 2100; ++Row) {
        TBytes Body;
        for (const uint16_t W : {Row, uint16_t(0), uint16_t(0)})
            PutU16(Body, W);
        Blanks = Cat({Blanks, Rec(0x0201, Body)});
    }
    TBytes Large(Book.begin(), Book.end() - 4);
    Large = Cat({Large, Blanks, EOFRec()});
    TBook L(Large);
    ASSERT_EQ(L.Error, "");
    TStringListSink LargeSink;
    GenerateUnit(L.XLS, Options, LargeSink);
    const auto& Lines = LargeSink.Lines;
    auto Has = [&](const std::string& Text) { return std::find(Lines.begin(), Lines.end(), Text) != Lines.end(); };
    EXPECT_TRUE(Has("    (C:0;R:0;F:0;V:4.5),"));
    EXPECT_TRUE(Has("    (C:1;R:5;F:0;V:7));")); // the number table's last entry
    EXPECT_TRUE(Has("    (C:3;R:0;F:0;S:'abcd'),"));
    EXPECT_TRUE(Has("    (C:1;R:6;F:0;V:True));"));
    EXPECT_TRUE(Has("  // A1:A2: {=MDETERM(C1:C2)}, an array formula; its cells are written as their values"));
    EXPECT_TRUE(Has("  // B6:B7: {=TABLE(,A5)}, a data table; its cells are written as their values"));
}

} // namespace
