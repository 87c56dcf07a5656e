// The layout sections of the model dump.
#include "codegen/ModelDump.h"
#include "model/Tabulon.h"
#include "model/XLSUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelDumpLayout, MergedAreasColumnFormatsAndPageSetup)
{
    TTabulon XLS;
    TSheet& S = XLS.Sheets()[0];
    TMergedCell& A = S.MergedCells.Add();
    A.Col1 = 1;
    A.Row1 = 2;
    A.Col2 = 3;
    A.Row2 = 4;
    TColumnFormat& C = S.ColumnFormats.Add();
    C.SetCol1(2);
    C.SetCol2(4);
    C.SetOutlineLevel(1);
    C.Hidden = true;
    TPrintSettings& P = S.PrintSettings;
    P.Options = SetOf(psoGridlines, psoLeftToRight);
    P.MarginTop = 0.5;
    P.SetHeader("&C\xC3\xA4");
    P.SetColsOnEachPage("0:1");
    THorizPagebreak& H = P.HorizPagebreaks.Add();
    H.Row = 9;
    P.VertPagebreaks.Add().Col = 2;
    P.PaperSize = 200;

    const TJson Doc = DumpModel(XLS);
    const TJson& Sheet = Doc["Sheets"][0];
    EXPECT_EQ(Sheet["MergedCells"].dump(), R"([{"Col1":1,"Row1":2,"Col2":3,"Row2":4}])");
    EXPECT_EQ(Sheet["ColumnFormats"].dump(),
              R"([{"Col1":2,"Col2":4,"CollapsedOutline":false,"FormatIndex":0,"Hidden":true,"OutlineLevel":1,)"
              R"("Width":2500,"UnknownOptionsFlag":false}])");
    EXPECT_EQ(Sheet["PrintSettings"].dump(),
              R"({"ScalingFactor":100,"StartingPage":1,"Options":["psoLeftToRight","psoGridlines"],)"
              R"("HeaderMargin":0.0,"FooterMargin":0.0,"Copies":1,"MarginLeft":-1.0,"MarginRight":-1.0,)"
              R"("MarginTop":0.5,"MarginBottom":-1.0,"Header":"&C)"
              "\xC3\xA4"
              R"(","Footer":"","RowsOnEachPage":"-1:-1","ColsOnEachPage":"0:1",)"
              R"("HorizPagebreaks":[{"Row":9,"Col1":0,"Col2":255}],"VertPagebreaks":[{"Col":2,"Row1":0,"Row2":65535}],)"
              R"("PaperSize":200,"Resolution":600})");
    // Row records with their six words, hyperlinks with their cell.
    S.AddROW(65535, 1, 256, 0x80FF, 0x01A2, 0x0FFF);
    S.Hyperlinks.push_back({"Home\thttp://example.org/", CellKey(255, 65535)});
    const TJson Again = DumpModel(XLS)["Sheets"][0];
    EXPECT_EQ(Again["Rows"].dump(),
              R"([{"Row":65535,"Col1":1,"Col2":256,"Height":33023,"Options":418,"Format":4095}])");
    EXPECT_EQ(Again["Hyperlinks"].dump(), R"([{"Col":255,"Row":65535,"Text":"Home\thttp://example.org/"}])");
    P.PaperSize = psA3ExtraTransverse;
    EXPECT_EQ(DumpModel(XLS)["Sheets"][0]["PrintSettings"]["PaperSize"], "psA3ExtraTransverse");
}

} // namespace
