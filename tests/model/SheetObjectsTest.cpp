/*
 * Unit tests for the sheet object model: notes, workbook pictures and their placements on sheets,
 * temporary picture files, data-validation expressions and charts. Each test creates objects
 * through their collection's Add, changes them through setters and checks derived fields such as
 * anchor corners, use counts, decoded expression text and exact error messages. Message turns a
 * thrown Exception into its text so failures are checked by wording. The PictureFiles fixture
 * gives picture tests a per-process scratch directory that SetUp creates and TearDown removes with
 * everything in it.
 */
#include "formula/DecodeFormula.h"
#include "model/Exception.h"
#include "model/Tabulon.h"
#include "model/TempFile.h"
#include "model/XLSUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns the what() text of an Exception the action throws; other exception types propagate and
// fail the test. A normal return gives the marker "(no exception)", which tests compare with
// EXPECT_NE to assert only that something threw.
std::string Message(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.what();
    }
    return "(no exception)";
}

// Copy of an anchor's four corners so a whole placement can be checked in one EXPECT_EQ; the
// defaulted operator== compares all four fields.
struct TAnchorRows {
    int Row1, Col1, Row2, Col2;
    bool operator==(const TAnchorRows&) const = default;
};

// Takes the corners in Row1, Col1, Row2, Col2 order, the order the expected initialisers use, from
// any anchored object (notes and charts here).
TAnchorRows Corners(const TAnchorObject& A)
{
    return {A.Row1, A.Col1, A.Row2, A.Col2};
}

TEST(Notes, NewNoteAndItsBoxBesideTheCell)
{
    TNotes Notes;
    TNote& First = Notes.Add();
    TNote& Second = Notes.Add();
    EXPECT_EQ(First.Name, "Note 0");
    EXPECT_EQ(Second.GetDisplayName(), "Note 1");
    EXPECT_EQ(First.GetText(), std::vector<std::string>{"Note"});
    EXPECT_EQ(First.ObjectId, -1);
    EXPECT_EQ(First.GetNoteHeight(), 3);
    EXPECT_TRUE(First.CellAssigned);
    EXPECT_FALSE(First.AlwaysVisible);

    // With the default height 3, a note on column 0, row 0 gets rows 0 to 3 and columns 1 to 3. On
    // column 4, row 9 it gets rows 8 to 11 and columns 5 to 7: one column right of the cell,
    // starting a row above it.
    First.SetCellCol(0);
    First.SetCellRow(0);
    EXPECT_EQ(Corners(First), (TAnchorRows{0, 1, 3, 3}));
    First.SetCellCol(4);
    First.SetCellRow(9);
    EXPECT_EQ(Corners(First), (TAnchorRows{8, 5, 11, 7}));
    // The key is built column first: CellKey(4, 9) is column 4, row 9.
    EXPECT_EQ(First.RowCol, CellKey(4, 9));

    // The height counts for the next box; 0 and below store 1.
    First.SetNoteHeight(0);
    EXPECT_EQ(First.GetNoteHeight(), 1);
    First.SetNoteHeight(-5);
    EXPECT_EQ(First.GetNoteHeight(), 1);
    // Setting the height alone leaves the box as it was; only the next SetCellRow rebuilds it with
    // the stored height 1, giving rows 8 to 9.
    EXPECT_EQ(Corners(First), (TAnchorRows{8, 5, 11, 7}));
    First.SetCellRow(9);
    EXPECT_EQ(Corners(First), (TAnchorRows{8, 5, 9, 7}));

    // A box from the file stays where the file put it.
    Second.Row1 = 20;
    // With AnchorLocked set, SetCellRow and SetCellCol keep Row1 at 20 while RowCol still follows
    // the new cell.
    Second.AnchorLocked = true;
    Second.SetCellRow(2);
    Second.SetCellCol(2);
    EXPECT_EQ(Second.Row1, 20);
    EXPECT_EQ(Second.RowCol, CellKey(2, 2));

    // Both notes still hold the default id -1 here and the first one is returned.
    EXPECT_EQ(Notes.FindByObjectId(-1), &First);
    Second.ObjectId = 7;
    EXPECT_EQ(Notes.FindByObjectId(7), &Second);
    EXPECT_EQ(Notes.FindByObjectId(8), nullptr);
    // Indexing past the end throws an Exception whose message carries the bad index.
    EXPECT_EQ(Message([&] { Notes[2]; }), "List index out of bounds (2)");
}

TEST(Notes, TextSplitsIntoLinesAtEveryKindOfBreak)
{
    struct Case {
        const char* Text;
        std::vector<std::string> Lines;
    };
    // Each of \n, \r\n and a lone \r ends a line; a trailing break gives a trailing empty line,
    // and an empty text gives no lines at all.
    const Case Cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\rthree", {"one", "two", "three"}},
        {"one\n\ntwo\n", {"one", "", "two", ""}},
        {"\n", {"", ""}},
    };
    TNotes Notes;
    TNote& Note = Notes.Add();
    for (const Case& C : Cases) {
        Note.SetTextFromString(C.Text);
        EXPECT_EQ(Note.GetText(), C.Lines) << C.Text;
    }
    Note.SetText({"a", "b", ""});
    // Lines are joined with \n, so a final empty line becomes a trailing newline, the reverse of
    // the split above.
    EXPECT_EQ(Note.TextAsString(), "a\nb\n");

    TNote& Copy = Notes.Add();
    Note.ObjectId = 3;
    Note.AnchorLocked = true;
    Note.Row2 = 9;
    Note.SetCellCol(6);
    // The copy takes text, object id, Row2 and the lock, but its cell column stays 0 and it keeps
    // its own name.
    Copy.AssignNote(Note);
    EXPECT_EQ(Copy.GetText(), Note.GetText());
    EXPECT_EQ(Copy.ObjectId, 3);
    EXPECT_EQ(Copy.Row2, 9);
    EXPECT_TRUE(Copy.AnchorLocked);
    EXPECT_EQ(Copy.GetCellCol(), 0);
    EXPECT_EQ(Copy.Name, "Note 1");
}

// A scratch directory for picture files, removed with everything in it.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at once from sharing a directory.
        Dir = fs::temp_directory_path() / ("tabulon-pictures-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const std::string& Name, size_t Size)
    {
        const fs::path Path = Dir / Name;
        // The temporary stream is closed at the end of the statement, so the file holds Size bytes
        // before the path is returned.
        std::ofstream(Path, std::ios::binary) << std::string(Size, 'x');
        return Path.string();
    }
    fs::path Dir;
};

TEST_F(PictureFiles, FilenameGivesTypeAndSize)
{
    TXLSPictures Pictures;
    TXLSPicture& P = Pictures.Add();
    EXPECT_EQ(P.Name, "XLSPicture 0");
    EXPECT_EQ(P.PictureId, 1);
    EXPECT_EQ(Pictures.Add().PictureId, 2);

    struct Case {
        std::string File;
        size_t Bytes;
        TPictureType Type;
        int Size;
    };
    // Extensions match regardless of case, and jpg and JPEG both give ptJPEG. JPEG and PNG sizes
    // equal the file length, while a 100-byte .bmp gives 86.
    const Case Cases[] = {
        {"picture.JPEG", 30, ptJPEG, 30},
        {"a.jpg", 5, ptJPEG, 5},
        {"b.Png", 7, ptPNG, 7},
        {"c.bmp", 100, ptDIB, 86},
    };
    for (const Case& C : Cases) {
        const std::string Path = Write(C.File, C.Bytes);
        P.SetFilename(Path);
        EXPECT_EQ(P.PictureType, C.Type) << C.File;
        // PictureKind is expected one below PictureType in every case.
        EXPECT_EQ(P.PictureKind, C.Type - 1) << C.File;
        EXPECT_EQ(P.GetSize(), C.Size) << C.File;
        EXPECT_EQ(P.GetFilename(), Path);
    }

    const std::string Gif = Write("picture.gif", 10);
    // An unsupported extension throws with the extension in the message and leaves type, size and
    // filename reset.
    EXPECT_EQ(Message([&] { P.SetFilename(Gif); }), "Unknown picture file type \"gif\"");
    EXPECT_EQ(P.PictureType, ptUndefined);
    EXPECT_EQ(P.GetSize(), 0);
    EXPECT_EQ(P.GetFilename(), "");
    const std::string Missing = (Dir / "none.png").string();
    EXPECT_EQ(Message([&] { P.SetFilename(Missing); }), "Can not find file \"" + Missing + "\"");
    // An empty filename throws nothing and leaves the type undefined.
    P.SetFilename("");
    EXPECT_EQ(P.PictureType, ptUndefined);
}

TEST(SheetPictures, PlacementSetters)
{
    TTabulon XLS;
    TSheetPicture& SP = XLS.Sheets()[0].SheetPictures.Add();
    EXPECT_EQ(SP.Name, "SheetPicture 0");
    EXPECT_EQ(SP.GetZoom(), 100);

    struct Case {
        int Col2Before, Value, Col1, Col2;
    };
    // Each case gives Col2 before the call, the new value, and the expected corners: SetCol(5)
    // turns Col2 3 or 5 into 7 but keeps 9. SetRow follows the same rule for Row2, with GetRow
    // reading the first row back.
    for (const Case& C : {Case{3, 5, 5, 7}, Case{9, 5, 5, 9}, Case{5, 5, 5, 7}}) {
        SP.Col2 = C.Col2Before;
        SP.SetCol(C.Value);
        EXPECT_EQ(SP.Col1, C.Col1);
        EXPECT_EQ(SP.Col2, C.Col2) << C.Col2Before;
        SP.Row2 = C.Col2Before;
        SP.SetRow(C.Value);
        EXPECT_EQ(SP.GetRow(), C.Col1);
        EXPECT_EQ(SP.Row2, C.Col2) << C.Col2Before;
    }

    std::vector<std::string> Shown;
    // Zoom outside 1 to 999 is reported through the model message handler, not an exception, and
    // leaves the zoom unchanged. The handler is reset afterwards so later code does not append to
    // Shown.
    SetModelMessageHandler([&](const std::string& Text) { Shown.push_back(Text); });
    SP.SetZoom(0);
    SP.SetZoom(1000);
    EXPECT_EQ(SP.GetZoom(), 100);
    SP.SetZoom(999);
    EXPECT_EQ(SP.GetZoom(), 999);
    SetModelMessageHandler(nullptr);
    EXPECT_EQ(Shown, std::vector<std::string>(2, "Value can be between 1% - 999%"));
}

TEST(SheetPictures, LinksCountTheirUses)
{
    TTabulon XLS;
    TXLSPicture& First = XLS.Pictures.Add();
    TXLSPicture& Second = XLS.Pictures.Add();
    First.Data = {1, 2, 3};
    TSheetPictures& Placed = XLS.Sheets()[0].SheetPictures;
    // SetPicture and AssignSheetPicture each add a use to the linked picture, so two placements
    // give UseCount 2, and relinking one moves a use from First to Second.
    Placed.Add().SetPicture(&First);
    Placed.Add().AssignSheetPicture(Placed[0]);
    EXPECT_EQ(Placed[1].GetPicture(), &First);
    EXPECT_EQ(First.UseCount, 2);
    Placed[1].SetPicture(&Second);
    EXPECT_EQ(First.UseCount, 1);
    EXPECT_EQ(Second.UseCount, 1);

    TTabulon Copy;
    TXLSPicture& Copied = Copy.Pictures.Add();
    // The data and use count are copied into another workbook's picture, the name is not.
    Copied.AssignPicture(First);
    EXPECT_EQ(Copied.Data, First.Data);
    EXPECT_EQ(Copied.UseCount, 1);
    EXPECT_EQ(Copied.Name, "XLSPicture 0");

    // Sheet pictures go before the pictures they count in (a sanitizer
    // build catches the other order).
    XLS.Clear();
    EXPECT_EQ(XLS.Pictures.Count(), 0);
    EXPECT_EQ(XLS.Sheets()[0].SheetPictures.Count(), 0);
}

TEST_F(PictureFiles, PictureNameLinksByFileNameIgnoringCase)
{
    TTabulon XLS;
    XLS.Pictures.Add();
    XLS.Pictures.Add().SetFilename(Write("Logo.PNG", 4));
    TSheetPicture& SP = XLS.Sheets()[0].SheetPictures.Add();
    // The file name matches regardless of case; the first picture, which has no filename, is
    // passed over, so index 1 is linked and counted.
    SP.SetPictureName((Dir / "logo.png").string());
    EXPECT_EQ(SP.GetPicture(), &XLS.Pictures[1]);
    EXPECT_EQ(SP.PictureIndex, 1);
    EXPECT_EQ(XLS.Pictures[1].UseCount, 1);
    // An empty name matches no in-memory picture, a wrong one nothing at all.
    for (const std::string Name : {"", "other.png"}) {
        SP.SetPictureName(Name);
        EXPECT_EQ(SP.GetPicture(), nullptr);
        // The name is kept as set even when nothing matched, and the earlier link's use is
        // released.
        EXPECT_EQ(SP.GetPictureName(), Name);
        EXPECT_EQ(XLS.Pictures[1].UseCount, 0);
    }
}

TEST(Pictures, TemporaryFilesGoWithClearUnlessKept)
{
    // Sampled once so each pass can check that Clear leaves the tracked set as before, whether or
    // not the file stays on disk.
    const auto Before = LiveTempFiles();
    for (const bool Delete : {true, false}) {
        TTabulon XLS;
        // With poDeleteTempFiles, Clear removes the file; with no options it survives and the test
        // removes it itself.
        XLS.PictureOptions = Delete ? SetOf(poDeleteTempFiles) : 0;
        TXLSPicture& P = XLS.Pictures.Add();
        P.PictureType = ptPNG;
        P.SetData({0x89, 'P', 'N', 'G'});
        EXPECT_EQ(P.GetSize(), 4);
        // The bytes go to a new file in the system temp directory, named with the XLS prefix and
        // the type's extension and open to the owner only. Data is emptied, and ReadBytes reads
        // the bytes back from the file.
        P.MoveDataToTempFile();
        const std::string Path = P.GetFilename();
        EXPECT_TRUE(P.TempFile);
        EXPECT_TRUE(P.Data.empty());
        EXPECT_EQ(fs::path(Path).parent_path(), fs::temp_directory_path());
        EXPECT_EQ(fs::path(Path).extension(), ".png");
        EXPECT_EQ(fs::path(Path).filename().string().substr(0, 3), "XLS");
        EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(P.ReadBytes(), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
        XLS.Clear();
        EXPECT_EQ(fs::exists(Path), !Delete);
        EXPECT_EQ(LiveTempFiles(), Before);
        fs::remove(Path);
    }
}

TEST(TempFiles, EachFileIsNew)
{
    const std::vector<uint8_t> Bytes{1, 2};
    // The same prefix, extension and bytes still give two distinct paths.
    const std::string A = CreateTempFile("XLS", "jpg", Bytes);
    const std::string B = CreateTempFile("XLS", "jpg", Bytes);
    EXPECT_NE(A, B);
    EXPECT_EQ(fs::file_size(A), 2u);
    RemoveTempFile(A);
    RemoveTempFile(B);
    // A second removal of the same path is tolerated.
    RemoveTempFile(B);
    EXPECT_FALSE(fs::exists(A));
    // A path the adapter did not make is left alone.
    const fs::path Other = fs::temp_directory_path() / ("tabulon-other-" + std::to_string(::getpid()));
    std::ofstream(Other) << "x";
    RemoveTempFile(Other.string());
    EXPECT_TRUE(fs::exists(Other));
    fs::remove(Other);

    // TMPDIR is saved because the failure case points it at a missing directory; the message names
    // that directory and the system's reason.
    const std::string Old = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", "/nonexistent-tabulon-dir", 1);
    EXPECT_EQ(Message([&] { CreateTempFile("XLS", "png", Bytes); }),
              "Cannot create a temporary file in /nonexistent-tabulon-dir: No such file or directory");
    // An unset or empty TMPDIR stays unset afterwards.
    if (Old.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", Old.c_str(), 1);
}

TEST(Validations, ExpressionsDecodeFromTheirTokens)
{
    TTabulon XLS;
    TDataValidation& V = XLS.Sheets()[0].Validations.Add();
    EXPECT_EQ(V.GetExpression1(), "");
    EXPECT_EQ(V.GetExpression2(), "");
    EXPECT_EQ(V.ValidationType, vtAny);
    EXPECT_EQ(V.Areas.Count(), 0);
    const uint8_t Ten[] = {0x1E, 0x0A, 0x00};
    // Tokens set from a buffer and length decode to text, and the definition returns the same
    // bytes as upper-case hex.
    V.SetExpr1Tokens(Ten, 3);
    EXPECT_EQ(V.GetExpression1(), "10");
    EXPECT_EQ(V.GetExpr1Definition(), "1E0A00");
    // tRef B3 with relative flags: a place on the sheet, not an offset.
    V.SetExpr2Definition("24020001C0");
    // The size counts bytes, half the hex digits: 10 digits give 5.
    EXPECT_EQ(V.Expr2Size(), 5);
    EXPECT_EQ(V.GetExpression2(), "B3");
    V.ClearExpr1();
    EXPECT_EQ(V.GetExpression1(), "");

    // tRefN one row up and three columns left of the cell being checked:
    // the first cell of the first area.
    V.SetExpr1Definition("4CFFFFFDC0");
    TArea& A = V.Areas.Add();
    A.Row1 = A.Row2 = 24;
    A.Col1 = A.Col2 = 3;
    V.Areas.Add();
    EXPECT_EQ(V.GetExpression1(), "A24");
}

TEST(Validations, ExpressionsEncodeFromText)
{
    TTabulon XLS;
    TDataValidation& V = XLS.Sheets()[0].Validations.Add();
    // Encoding gives the same hex as the tokens set directly in the previous test.
    V.SetExpression1("10");
    EXPECT_EQ(V.GetExpr1Definition(), "1E0A00");
    V.SetExpression2("SUM(B3:C4)*2");
    EXPECT_EQ(V.GetExpression2(), "SUM(B3:C4)*2");

    // The values of a list: separated by character 0 in the tokens.
    const std::string List = std::string("\"a") + ArgSeparator() + "b\"";
    V.ValidationType = vtList;
    V.SetExpression1(List);
    EXPECT_EQ(V.GetExpr1Definition(), "170300610062");
    EXPECT_EQ(V.GetExpression1(), List);

    // A text the encoder refuses keeps the old tokens.
    EXPECT_NE(Message([&] { V.SetExpression1("1+"); }), "(no exception)");
    EXPECT_EQ(V.GetExpression1(), List);
}

TEST(Charts, NewChartsAndSeries)
{
    TTabulon XLS;
    TXLSCharts& Charts = XLS.Sheets()[0].Charts;
    // The first chart is added only so this one is the second and its display name ends in 1.
    Charts.Add();
    TXLSChart& Chart = Charts.Add();
    EXPECT_EQ(Chart.GetDisplayName(), "Chart 1");
    EXPECT_EQ(Chart.Style, csColumn);
    EXPECT_EQ(Corners(Chart), (TAnchorRows{5, 5, 20, 10}));
    EXPECT_EQ(Chart.Series.Count(), 0);
    EXPECT_TRUE(Chart.Legend.Include);
    EXPECT_EQ(Chart.Legend.Placement, lpRight);

    TChartSerie& S = Chart.Series.Add();
    EXPECT_EQ(S.Name, "Serie 0");
    EXPECT_EQ(S.Color, xcAutomatic);
    EXPECT_EQ(S.GetArea(), "");
    EXPECT_EQ(S.GetCategories(), "");
    EXPECT_EQ(S.GetAreaDefinition(), "");
    // Tokens may be set directly; the definition is their hex text.
    S.AreaTokens = {0x24, 0x00, 0x01};
    EXPECT_EQ(S.GetAreaDefinition(), "240001");
    S.SetCategoryDefinition("250000030001000100");
    // Eighteen hex digits give 9 bytes.
    EXPECT_EQ(S.CategorySize(), 9);
    EXPECT_EQ(S.GetCategories(), "$B$1:$B$4");

    // Written as text: encoded with the workbook's sheets; a text the
    // encoder refuses leaves no tokens.
    S.SetArea("'Sheet 1'!$C$2:$C$9");
    EXPECT_EQ(S.GetArea(), "'Sheet 1'!$C$2:$C$9");
    S.SetCategories("$D$2:$D$9");
    // The text is encoded against the workbook's sheets, so the definition differs from the one
    // set above.
    EXPECT_EQ(S.GetCategoryDefinition(), "250100080003000300");
    EXPECT_NE(Message([&] { S.SetCategories("$D$2:"); }), "(no exception)");
    // Unlike validations, which keep their old tokens, a refused text leaves the series with no
    // category tokens.
    EXPECT_EQ(S.CategorySize(), 0);
}

} // namespace
