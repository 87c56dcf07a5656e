// The merged cell, column and row sections of the generated unit.
#include "codegen/UnitGenerator.h"
#include "model/Tabulon.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TLines = std::vector<std::string>;

TLines Emit(TTabulon& XLS, void (*Emitter)(TEmitContext&, int), int Sheet, bool Formatting = true)
{
    TStringListSink Sink;
    TUnitOptions Options;
    Options.Formatting = Formatting;
    TEmitContext Ctx{XLS, Options, Sink};
    Emitter(Ctx, Sheet);
    return Sink.Lines;
}

// Sheet 1 holds A1:D1 merged, columns 2 to 4 hidden with width 4096 and
// format 15 (which the workbook holds), and row 3 (columns 0 to 5) 600 twips high with options 0x0140.
TEST(LayoutEmitter, WorkedExample)
{
    TTabulon XLS;
    XLS.Sheets().Add();
    while (XLS.Formats().Count() <= 15)
        XLS.Formats().Add();
    TSheet& S = XLS.Sheets()[1];
    TMergedCell& A = S.MergedCells.Add();
    A.Col1 = 0;
    A.Row1 = 0;
    A.Col2 = 3;
    A.Row2 = 0;
    TColumnFormat& C = S.ColumnFormats.Add();
    C.SetCol1(2);
    C.SetCol2(4);
    C.SetWidth(4096);
    C.SetFormatIndex(15);
    C.Hidden = true;
    C.UnknownOptionsFlag = true; // never written
    S.AddROW(3, 0, 6, 600, 0x0140, 15);

    EXPECT_EQ(Emit(XLS, EmitMergedCells, 1), (TLines{
                                                 "  with XLS.Sheets[1].MergedCells.Add do begin",
                                                 "    Row1 := 0; Col1 := 0; Row2 := 0; Col2 := 3;",
                                                 "  end;",
                                             }));
    EXPECT_EQ(Emit(XLS, EmitColumns, 1), (TLines{
                                             "  with XLS.Sheets[1].ColumnFormats.Add do begin",
                                             "    Col1 := 2;",
                                             "    Col2 := 4;",
                                             "    FormatIndex := 15;",
                                             "    Hidden := True;",
                                             "    Width := 4096;",
                                             "  end;",
                                         }));
    EXPECT_EQ(Emit(XLS, EmitRows, 1), TLines{"  XLS.Sheets[1].AddROW(3,0,6,600,320,15);"});
    // The other sheet has nothing to replay.
    for (auto* Emitter : {EmitMergedCells, EmitColumns, EmitRows})
        EXPECT_TRUE(Emit(XLS, Emitter, 0).empty());

    // A column names only a format the unit creates, as the cells do: none
    // without the formats, and none the workbook does not hold.
    EXPECT_EQ(Emit(XLS, EmitColumns, 1, false)[3], "    FormatIndex := 0;");
    C.SetFormatIndex(XLS.Formats().Count());
    EXPECT_EQ(Emit(XLS, EmitColumns, 1)[3], "    FormatIndex := 0;");
}

TEST(LayoutEmitter, OptionalColumnLinesInTheirPlaces)
{
    TTabulon XLS;
    TColumnFormat& C = XLS.Sheets()[0].ColumnFormats.Add();
    C.SetCol1(0);
    C.SetCol2(255);
    C.CollapsedOutline = true;
    C.SetOutlineLevel(2);
    C.SetWidth(65535);
    EXPECT_EQ(Emit(XLS, EmitColumns, 0), (TLines{
                                             "  with XLS.Sheets[0].ColumnFormats.Add do begin",
                                             "    Col1 := 0;",
                                             "    Col2 := 255;",
                                             "    CollapsedOutline := True;",
                                             "    FormatIndex := 0;",
                                             "    OutlineLevel := 2;",
                                             "    Width := 65535;",
                                             "  end;",
                                         }));
}

// Areas in collection order; every row word as an unsigned number, so a
// height with the default-height bit set is 32768 or more.
TEST(LayoutEmitter, AreasInOrderAndRowWordsUnsigned)
{
    TTabulon XLS;
    TSheet& S = XLS.Sheets()[0];
    for (int I : {5, 1}) {
        TMergedCell& A = S.MergedCells.Add();
        A.Row1 = A.Row2 = I;
        A.Col1 = 0;
        A.Col2 = I;
    }
    S.AddROW(65535, 0, 256, 0x80FF, 0xFFFF, 0x0FFF);
    S.AddROW(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Emit(XLS, EmitMergedCells, 0), (TLines{
                                                 "  with XLS.Sheets[0].MergedCells.Add do begin",
                                                 "    Row1 := 5; Col1 := 0; Row2 := 5; Col2 := 5;",
                                                 "  end;",
                                                 "  with XLS.Sheets[0].MergedCells.Add do begin",
                                                 "    Row1 := 1; Col1 := 0; Row2 := 1; Col2 := 1;",
                                                 "  end;",
                                             }));
    EXPECT_EQ(Emit(XLS, EmitRows, 0), (TLines{
                                          "  XLS.Sheets[0].AddROW(65535,0,256,33023,65535,4095);",
                                          "  XLS.Sheets[0].AddROW(0,0,0,0,0,0);",
                                      }));
}

// The sections in a whole unit: each sheet's lines in sheet order inside
// its procedure.
TEST(LayoutEmitter, SectionsOfTheUnit)
{
    TTabulon XLS;
    XLS.Sheets().Add();
    XLS.Sheets()[0].AddROW(1, 0, 1, 300, 0, 0);
    XLS.Sheets()[1].AddROW(2, 0, 1, 300, 0, 0);
    XLS.Sheets()[1].MergedCells.Add();
    TUnitOptions Options;
    Options.Formatting = Options.Values = Options.Columns = false;
    TStringListSink Sink;
    GenerateUnit(XLS, Options, Sink);
    const TLines& L = Sink.Lines;
    const auto Merged = std::find(L.begin(), L.end(), "procedure AddMergedCells(XLS: TTabulon);");
    ASSERT_NE(Merged, L.end());
    EXPECT_EQ(TLines(Merged, Merged + 7), (TLines{
                                              "procedure AddMergedCells(XLS: TTabulon);",
                                              "begin",
                                              "  with XLS.Sheets[1].MergedCells.Add do begin",
                                              "    Row1 := 0; Col1 := 0; Row2 := 0; Col2 := 0;",
                                              "  end;",
                                              "end;",
                                              "",
                                          }));
    const auto Rows = std::find(L.begin(), L.end(), "procedure AddRows(XLS: TTabulon);");
    ASSERT_NE(Rows, L.end());
    EXPECT_EQ(TLines(Rows, Rows + 6), (TLines{
                                          "procedure AddRows(XLS: TTabulon);",
                                          "begin",
                                          "  XLS.Sheets[0].AddROW(1,0,1,300,0,0);",
                                          "  XLS.Sheets[1].AddROW(2,0,1,300,0,0);",
                                          "end;",
                                          "",
                                      }));
}

} // namespace
