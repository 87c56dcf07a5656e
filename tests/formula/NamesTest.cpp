// The name tables, the editable names and the component's lookups of names
// and sheets.
#include "FormulaTestUtil.h"

#include "formula/EncodeFormula.h"
#include "formula/Names.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <functional>

namespace {

std::string Message(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.what();
    }
    return "(no exception)";
}

std::string Lookup(const TNameDefs& D, uint8_t Kind, int Index, int NameIndex)
{
    std::string Text = "(unchanged)";
    D.LookupName(Kind, Index, NameIndex, Text);
    return Text;
}

TEST(NameDefs, SupBooksAndRefEntriesAreReusedOnlyWhereAllowed)
{
    TNameDefs D;
    const std::vector<std::string> Sheets{"Sheet1"};
    EXPECT_EQ(D.AddSupBook("\x01" "Ab.xls", &Sheets), 0);
    EXPECT_EQ(D.AddSupBook("\x01" "Ab.xls", &Sheets), 1); // a SUPBOOK listing sheets is never reused
    EXPECT_EQ(D.AddSupBook(OwnSupBookName, nullptr), 2);
    EXPECT_EQ(D.AddSupBook(OwnSupBookName, nullptr), 2);
    EXPECT_EQ(D.AddExternSheet(0, 2, false, 2), 0);
    EXPECT_EQ(D.AddExternSheet(0, 2, false, 2), 0);
    EXPECT_EQ(D.AddExternSheet(0, 2, true, 2), 1);
    EXPECT_EQ(D.AddExternName(0, "x", {}), 0);
    EXPECT_EQ(D.SupBook(2).ExternNames.size(), 1u);
    D.Clear();
    EXPECT_EQ(Message([&] { D.AddExternName(0, "x", {}); }), "No SUPBOOK for EXTERNNAME");
    EXPECT_EQ(D.SupBookCount() + D.ExternSheetCount() + D.NameCount(), 0);
}

TEST(NameDefs, LookupOfOtherWorkbooksAndTheirNames)
{
    TNameDefs D;
    const std::vector<std::string> Sheets{"Sheet1", "Sheet2"};
    D.AddSupBook("\x01\x01" "Cdata\x03" "book.xls", &Sheets);
    D.AddExternName(0x0002, "item", {}); // a DDE link
    D.AddExternName(0x0010 | 0x0002, "obj", {});
    D.AddExternName(0, "Rate", {});
    D.AddExternSheet(0, 1, true, 1);
    D.AddExternSheet(0, 0, true, 1);
    D.AddExternSheet(0, 5, true, 5);
    D.AddExternSheet(0, 0xFFFF, true, 0xFFFF);
    D.AddExternSheet(7, 0, true, 0);
    D.AddName(0, 0, 0, "Total", {});
    D.AddName(NameBuiltIn, 0, 1, "\x06", {});

    // Written as spreadsheets write them, quoted where the path needs it.
    EXPECT_EQ(Lookup(D, 2, 0, -1), "'C:\\data\\[book.xls]Sheet2'!");
    EXPECT_EQ(Lookup(D, 2, 1, -1), "'C:\\data\\[book.xls]Sheet1:Sheet2'!");
    EXPECT_EQ(Lookup(D, 2, 0, 1), "C:\\data|book.xls!'item'");
    EXPECT_EQ(Lookup(D, 2, 0, 2), "[OLE]");
    EXPECT_EQ(Lookup(D, 2, 0, 3), "'C:\\data\\book.xls'!Rate");
    EXPECT_EQ(Lookup(D, 0, -1, 1), "Total");
    EXPECT_EQ(Lookup(D, 0, -1, 2), "Print_Area");
    // Indexes beyond the tables are errors in the text, not failures.
    EXPECT_EQ(Lookup(D, 2, 2, -1), "#REF!");
    EXPECT_EQ(Lookup(D, 2, 3, -1), "#REF!");
    EXPECT_EQ(Lookup(D, 2, 4, -1), "#NAME!");
    EXPECT_EQ(Lookup(D, 2, 9, -1), "#NAME!");
    EXPECT_EQ(Lookup(D, 2, 0, 4), "#NAME!");
    EXPECT_EQ(Lookup(D, 0, -1, 0), "#NAME!");
    EXPECT_EQ(Lookup(D, 0, -1, 3), "#NAME!");
    EXPECT_EQ(Lookup(D, 1, 0, 1), "(unchanged)");
}

TEST(NameDefs, DecodeFilePath)
{
    const struct {
        const char* Encoded;
        bool DDE;
        const char* Text;
    } Cases[] = {
        {"\x01\x01" "Cdata\x03" "book.xls", false, "C:\\data\\book.xls"},
        {"\x01\x02" "dir\x03" "b.xls", false, "\\dir\\b.xls"},
        {"\x01\x04\x04" "b.xls", false, "..\\..\\b.xls"},
        {"app\x03topic", true, "app|topic"},
        {"\x01\x01@server\x03share\x03" "b.xls", false, "\\\\server\\share\\b.xls"},
        {"\x01\x05\x05http:", false, "http:"},                // a URL after its length character
        {"\x01" "b.xls\x01", false, "b.xls"},                  // a volume mark with nothing after it
        {"\x01\x06\x07\x08" "b.xls", false, "b.xls"},
    };
    for (const auto& C : Cases) {
        std::string Text;
        TNameDefs::DecodeFilePath(C.Encoded, C.DDE, Text);
        EXPECT_EQ(Text, C.Text) << C.Text;
    }
}

TEST(NameDefs, SetPrintTitles)
{
    TNameDefs D;
    D.SetPrintTitles(0, 0, 1, 0, 0);
    ASSERT_EQ(D.NameCount(), 1);
    const TWorkbookName& N = D.Name(0);
    EXPECT_EQ(N.Name, "\x07");
    EXPECT_EQ(N.SheetIndex, 1);
    ASSERT_EQ(N.Data.size(), 26u);
    EXPECT_EQ(TBytes(N.Data.begin(), N.Data.begin() + 4), Bytes({0x29, 0x17, 0x00, 0x3B}));
    EXPECT_EQ(N.Data.back(), 0x10);
    EXPECT_EQ(D.ExternSheetCount(), 1);
    EXPECT_EQ(DecodeFormulaTokens(xvExcel97, N.Data.data(), 26, 0, 0,
                                  [&](uint8_t, int, int, std::string& T) { T = "S!"; }),
              "S!A:B,S!1:1");
    D.SetPrintTitles(0, -1, -1, 2, 4);
    ASSERT_EQ(D.NameCount(), 1);
    EXPECT_EQ(D.Name(0).Data.size(), 11u);
    // The areas carry the REF index of the sheet's entry, wherever it is.
    D.AddExternSheet(0, 5, true, 5);
    D.SetPrintTitles(3, 1, 1, -1, -1);
    const TWorkbookName& Third = D.Name(1);
    const int Ref = Third.Data[1] | Third.Data[2] << 8;
    EXPECT_EQ(Ref, 2);
    EXPECT_EQ(D.ExternSheet(Ref).FirstSheet, 3);
    D.SetPrintTitles(3, -1, -1, -1, -1);
    D.SetPrintTitles(0, -1, -1, -1, -1);
    EXPECT_EQ(D.NameCount(), 0);
}

TEST(SheetNames, QuotedWhereAPlainNameWouldReadOtherwise)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"Sheet1", "Sheet1"},           {"My Sheet", "'My Sheet'"},  {"2004", "'2004'"},
        {"Bob's", "'Bob''s'"},          {"A1", "'A1'"},              {"R1C1", "'R1C1'"},
        {"TRUE", "'TRUE'"},             {"Лист1", "Лист1"},          {"a.b_c", "a.b_c"},
        {"Sheet 1:Sheet3", "'Sheet 1:Sheet3'"}, {"ABCD1", "ABCD1"},  {"", "''"},
    };
    for (const auto& [Name, Quoted] : Cases)
        EXPECT_EQ(QuoteSheetName(Name), Quoted) << Name;
}

TEST(AreaNames, NamesDefinitionsAndChecks)
{
    TTabulon XLS;
    TAreaNames& Names = XLS.AreaNames();
    TAreaName& First = Names.Add();
    EXPECT_EQ(First.GetAreaName(), "Area1");
    EXPECT_EQ(First.GetDisplayName(), "AreaName 0");
    EXPECT_EQ(First.GetNameDef(), "");
    TAreaName& Second = Names.Add();
    EXPECT_EQ(Message([&] { Second.SetAreaName("AREA1"); }), "There is allready an area named \"AREA1\"");
    EXPECT_EQ(Message([&] { Second.SetAreaName(""); }), "Name is missing");
    EXPECT_EQ(Second.GetAreaName(), "Area2");
    Second.Options = 1;
    EXPECT_NO_THROW(Second.SetAreaName("AREA1"));

    // Definitions are encoded as BIFF8, whatever the workbook's version,
    // as the getter decodes them.
    XLS.SetVersion(xvExcel50);
    First.SetNameDef("'Sheet 1'!$A$1:$B$2*2");
    EXPECT_EQ(First.DefinitionVersion(), xvExcel97);
    EXPECT_EQ(First.GetNameDef(), "'Sheet 1'!$A$1:$B$2*2");
    EXPECT_EQ(First.NameDefinitionHex().substr(0, 2), "3B");
    // An encoder error leaves the old definition.
    EXPECT_EQ(Message([&] { First.SetNameDef("1+"); }), "Missing operand in formula \"1+\"");
    EXPECT_EQ(First.GetNameDef(), "'Sheet 1'!$A$1:$B$2*2");
    Second.SetNameDefinitionHex("1E0500");
    EXPECT_EQ(Second.GetNameDef(), "5");
}

// The component's lookups over the name tables and the sheets.
TEST(ComponentLookups, SheetsNamesAndExternalNames)
{
    TLocaleScope Locale("C");
    TTabulon XLS;
    XLS.Sheets()[0].SetName("Sheet1");
    XLS.Sheets().Add().SetName("My Sheet");
    XLS.Sheets().Add().SetName("Sheet3");
    TNameDefs& D = XLS.NameDefs();
    const int Own = D.AddSupBook(OwnSupBookName, nullptr);
    D.AddExternSheet(static_cast<uint16_t>(Own), 1, true, 1);
    D.AddExternSheet(static_cast<uint16_t>(Own), 0, true, 2);
    D.AddExternSheet(static_cast<uint16_t>(Own), 7, true, 7);
    D.AddExternSheet(static_cast<uint16_t>(Own), 0xFFFE, true, 0xFFFE);
    D.AddName(0, 0, 0, "Total", {});
    D.AddName(0, 0, 2, "Local", {}); // belongs to the second sheet
    XLS.AreaNames().Add().StoreAreaName("Total");
    XLS.AreaNames().Add().StoreAreaName("Extra");
    const auto Text = [&](uint8_t Kind, int Index, int NameIndex) {
        std::string T;
        XLS.GetNameText(Kind, Index, NameIndex, T);
        return T;
    };
    EXPECT_EQ(Text(2, 0, -1), "'My Sheet'!");
    EXPECT_EQ(Text(2, 1, -1), "Sheet1:Sheet3!");
    EXPECT_EQ(Text(2, 2, -1), "#REF!");
    // Names reached through the own SUPBOOK; one of a sheet with its sheet.
    EXPECT_EQ(Text(2, 3, 1), "Total");
    EXPECT_EQ(Text(2, 3, 2), "'My Sheet'!Local");
    EXPECT_EQ(Text(0, -1, 2), "Local");
    EXPECT_EQ(Text(3, 1, -1), "My Sheet");
    EXPECT_EQ(Text(3, 9, -1), "#REF!");
    EXPECT_EQ(Text(0, -1, 4), "Extra"); // names beyond the tables are AreaNames items
    EXPECT_EQ(Text(0, -1, 5), "#NAME!");

    int Index;
    XLS.FindNameOrExternIndex("total", Index);
    EXPECT_EQ(Index, 0);
    XLS.FindNameOrExternIndex("Extra", Index);
    EXPECT_EQ(Index, 3);
    XLS.FindNameIndex("Extra", Index);
    EXPECT_EQ(Index, 2);
    XLS.FindSheetRefIndex("'My Sheet'", Index);
    EXPECT_EQ(Index, 0);
    XLS.FindSheetRefIndex("Sheet1:Sheet3", Index);
    EXPECT_EQ(Index, 1);
    XLS.FindSheetRefIndex("Nowhere", Index);
    EXPECT_EQ(Index, -1);
    XLS.FindSheetRefIndex("#REF!", Index); // a sheet that is gone
    EXPECT_EQ(Text(2, Index, -1), "#REF!");
    // Names given with their sheet or workbook.
    int NameIndex;
    XLS.FindQualifiedName("'My Sheet'", "local", NameIndex, Index);
    EXPECT_EQ(NameIndex, 2);
    EXPECT_EQ(Text(2, Index, NameIndex), "'My Sheet'!Local");
    XLS.FindQualifiedName("Sheet1", "Local", NameIndex, Index);
    EXPECT_EQ(NameIndex, -1);
    XLS.FindSheetRefIndex("'C:\\d\\[b.xls]S'", Index);
    EXPECT_EQ(Text(2, Index, -1), "'C:\\d\\[b.xls]S'!");
    // A sheet of another workbook that a SUPBOOK lists takes that SUPBOOK,
    // and the same text the same REF entry.
    int Again;
    XLS.FindSheetRefIndex("'C:\\d\\[b.xls]s'", Again);
    EXPECT_EQ(Again, Index);
    const std::vector<std::string> Listed{"X", "Y Z"};
    const int Book = D.AddSupBook("\x01\x01" "Cdata\x03" "b.xls", &Listed);
    D.AddExternName(0, "Rate", {});
    XLS.FindQualifiedName("'C:\\data\\b.xls'", "RATE", NameIndex, Index);
    EXPECT_EQ(NameIndex, 1);
    EXPECT_EQ(Text(2, Index, NameIndex), "'C:\\data\\b.xls'!Rate");
    XLS.FindSheetRefIndex("'C:\\data\\[b.xls]Y Z'", Index);
    EXPECT_EQ(D.ExternSheet(Index).SupBook, Book);
    EXPECT_EQ(D.ExternSheet(Index).FirstSheet, 1);
    EXPECT_EQ(D.SupBookCount(), Book + 1);
    EXPECT_EQ(Text(2, Index, -1), "'C:\\data\\[b.xls]Y Z'!");
    XLS.FindSheetRefIndex("'C:\\data\\[b.xls]X:Y Z'", Index);
    EXPECT_EQ(D.ExternSheet(Index).SupBook, Book);
    EXPECT_EQ(D.ExternSheet(Index).LastSheet, 1);
    EXPECT_EQ(Text(2, Index, -1), "'C:\\data\\[b.xls]X:Y Z'!");
    XLS.AddExternNameRef("app\x03topic", "item", NameIndex, Index);
    EXPECT_EQ(Text(2, Index, NameIndex), "app|topic!'item'");
}

// The rows and columns printed on every page are the sheet's built-in
// print-titles name.
TEST(ComponentLookups, PrintTitlesFollowThePrintSettings)
{
    TLocaleScope Locale("C");
    TTabulon XLS;
    XLS.Sheets().Add();
    TPrintSettings& P = XLS.Sheets()[1].PrintSettings;
    const auto Titles = [&] {
        const TNameDefs& D = XLS.NameDefs();
        if (D.NameCount() != 1)
            return "names: " + std::to_string(D.NameCount());
        const TWorkbookName& N = D.Name(0);
        return std::to_string(N.SheetIndex) + " " +
               DecodeFormulaTokens(xvExcel97, N.Data.data(), N.Len(), 0, 0,
                                   [&](uint8_t K, int I, int NI, std::string& T) { XLS.GetNameText(K, I, NI, T); });
    };
    P.SetRowsOnEachPage("0:1");
    EXPECT_EQ(Titles(), "2 'Sheet 2'!1:2");
    P.SetColsOnEachPage("2:3");
    EXPECT_EQ(Titles(), "2 'Sheet 2'!C:D,'Sheet 2'!1:2");
    EXPECT_THROW(P.SetColsOnEachPage("3:2"), Exception);
    EXPECT_EQ(Titles(), "2 'Sheet 2'!C:D,'Sheet 2'!1:2");
    P.SetRowsOnEachPage("-1:-1");
    P.SetColsOnEachPage("-1:-1");
    EXPECT_EQ(Titles(), "names: 0");
}

// BIFF2 to BIFF5: EXTERNSHEET indexes count in the list of the formula's
// own sheet (or the workbook globals' for names).
TEST(ComponentLookups, EarlyExternSheetLists)
{
    TTabulon XLS;
    XLS.SetVersion(xvExcel50);
    XLS.Sheets()[0].SetName("First");
    XLS.Sheets().Add().SetName("Second");
    TNameDefs& D = XLS.NameDefs();
    D.AddName(0, 0, 0, "col1_", {});
    TEarlyExternSheet Own;
    Own.Kind = TEarlyExternSheet::OwnSheet;
    Own.Text = "Named Ranges";
    D.AddEarlyExternSheet(-1, std::move(Own));
    TEarlyExternSheet Book;
    Book.Kind = TEarlyExternSheet::OwnBook;
    D.AddEarlyExternSheet(1, std::move(Book));
    TEarlyExternSheet This;
    This.Kind = TEarlyExternSheet::ThisSheet;
    D.AddEarlyExternSheet(1, std::move(This));
    TEarlyExternSheet Other;
    Other.Kind = TEarlyExternSheet::OtherBook;
    Other.Text = "\x01\x01" "Cb.xls";
    D.AddEarlyExternSheet(1, std::move(Other));
    TEarlyExternSheet AddIn;
    AddIn.Kind = TEarlyExternSheet::AddIn;
    D.AddEarlyExternSheet(1, std::move(AddIn));
    D.AddEarlyExternName(1, 0, "EDATE", {});
    const auto Text = [&](int Sheet, uint8_t Kind, int Index, int NameIndex) {
        std::string T;
        XLS.GetSheetNameText(Sheet, Kind, Index, NameIndex, T);
        return T;
    };
    EXPECT_EQ(Text(-1, 2, 1, -1), "'Named Ranges'!");
    EXPECT_EQ(Text(1, 1, -1, 1), "col1_");
    EXPECT_EQ(Text(1, 2, 2, -1), "Second!");
    EXPECT_EQ(Text(1, 2, 3, -1), "'C:\\b.xls'!");
    EXPECT_EQ(Text(1, 1, 4, 1), "EDATE");
    EXPECT_EQ(Text(1, 1, 4, 2), "#NAME!");
    EXPECT_EQ(Text(1, 2, 9, -1), "#REF!");
    EXPECT_EQ(Text(0, 2, 1, -1), "'Named Ranges'!"); // a sheet without a list uses the globals'
}

} // namespace
