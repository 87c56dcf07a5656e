/*
 * Tests the BIFF stream reader on its own. It covers how the reader picks the Excel version from a
 * bare record stream or from a compound document's workbook stream, and how headers, bodies and
 * seeks move its position. It also covers how NextRecord and PeekHeader walk the records and stop,
 * and which errors it raises. Byte streams come from the BiffBuilder helpers and are either handed
 * to OpenBytes or written to a temporary file for OpenRead. One test reads whole workbooks through
 * TTabulon to check that the detected version decides how records are parsed.
 */
#include "BiffBuilder.h"

#include "biff/XLSStream.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <gtest/gtest.h>

namespace {

// Each head is opened as a whole stream. Even when the head is too short or wrong and the result
// is xvNone, OpenBytes must leave the position at 0 and StreamSize must equal the number of bytes
// given.
TEST(XLSStream, PlainFileVersionFromFirstRecord)
{
    const struct {
        TBytes Head;
        TExcelVersion Version;
    } Cases[] = {
        {{0x09, 0x00, 0x04, 0x00}, xvExcel21},
        {{0x09, 0x02, 0x06, 0x00}, xvExcel30},
        {{0x09, 0x04, 0x06, 0x00}, xvExcel40},
        // A bare BIFF5/8 workbook stream: the BOF's version word decides.
        {{0x09, 0x08, 0x04, 0x00, 0x00, 0x06, 0x05, 0x00}, xvExcel97},
        {{0x09, 0x08, 0x04, 0x00, 0x00, 0x05, 0x05, 0x00}, xvExcel50},
        {{0x09, 0x08, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00}, xvExcel50},
        {{0x09, 0x08, 0x00, 0x00}, xvNone},
        {{0x0A, 0x00, 0x00, 0x00}, xvNone},
        {{0x09, 0x00}, xvNone},
        {{}, xvNone},
    };
    for (const auto& Case : Cases) {
        TXLSStream Stream;
        EXPECT_EQ(Stream.OpenBytes(Case.Head), Case.Version);
        EXPECT_EQ(Stream.Position(), 0);
        EXPECT_EQ(Stream.StreamSize, static_cast<int32_t>(Case.Head.size()));
    }
}

TEST(XLSStream, HeadersBodiesAndSeeks)
{
    // The file is 20 bytes: the BOF is a 4-byte header plus a 6-byte body (10), the 0x0055 record
    // is a header plus 2 bytes (6), and the EOF is a bare 4-byte header.
    TTempFile File(Cat({BOFOld(0x0409, 0x0010), Rec(0x0055, {8, 0}), EOFRec()}));
    TXLSStream Stream;
    ASSERT_EQ(Stream.OpenRead(File.Path()), xvExcel40);
    EXPECT_EQ(Stream.StreamSize, 10 + 6 + 4);

    TBiffHeader Header;
    ASSERT_EQ(Stream.ReadHeader(Header), 4); // the BOF again, from position 0
    EXPECT_EQ(Header.RecId, 0x0409);
    EXPECT_EQ(Header.RecLen, 6);
    // The second argument picks the origin as fseek does: 0 is the start, 1 the current position,
    // 2 the end. From position 4, skipping the 6-byte body lands on 10.
    EXPECT_EQ(Stream.Seek(6, 1), 10);
    ASSERT_EQ(Stream.ReadHeader(Header), 4);
    EXPECT_EQ(Header.RecId, 0x0055);
    uint8_t Body[8] = {};
    // Read is not bounded by the record. From 14 it takes the 2 body bytes and the EOF's 4 header
    // bytes, then stops at the end with 6 of the 8 bytes asked, so Body[2] is the first byte of
    // the EOF header.
    EXPECT_EQ(Stream.Read(Body, 8), 6); // reads on into the next record
    EXPECT_EQ(Body[0], 8);
    EXPECT_EQ(Body[2], 0x0A);
    EXPECT_EQ(Stream.Position(), 20);
    // At 20 no bytes remain, so ReadHeader reports 0 rather than throwing.
    EXPECT_EQ(Stream.ReadHeader(Header), 0); // exact end
    EXPECT_EQ(Stream.Read(Body, 8), 0);
    // The end (20) minus 4 gives 16, where the EOF header starts.
    EXPECT_EQ(Stream.Seek(-4, 2), 16);
    EXPECT_EQ(Stream.ReadHeader(Header), 4);
    EXPECT_EQ(Header.RecId, 0x000A);
    // Seeking beyond the end succeeds and returns the target; only a negative absolute position
    // throws.
    EXPECT_EQ(Stream.Seek(100, 0), 100); // past the end: reads give nothing
    EXPECT_EQ(Stream.ReadHeader(Header), 0);
    EXPECT_THROW(Stream.Seek(-1, 0), Exception);

    // Close may be called twice.
    Stream.Close();
    Stream.Close();
    EXPECT_FALSE(Stream.IsOpen());
}

// What lies behind the reader goes back to the system; what lies ahead is
// untouched, and seeking back into what went throws.
TEST(XLSStream, ReleasedBytesAreNotReadAgain)
{
    TBytes Book = BOFOld(0x0409, 0x0010);
    for (int I = 0; I < 400; ++I) {
        TBytes Body(8000);
        for (size_t B = 0; B < Body.size(); ++B)
            Body[B] = static_cast<uint8_t>(I + B);
        const TBytes Record = Rec(0x00FF, Body);
        Book.insert(Book.end(), Record.begin(), Record.end());
    }
    TXLSStream Stream;
    ASSERT_EQ(Stream.OpenBytes(Book), xvExcel40);
    TBiffHeader Header;
    std::span<const uint8_t> Body;
    ASSERT_TRUE(Stream.NextRecord(Header, Body));
    for (int I = 0; I < 400; ++I) {
        // Everything before the current position is released on each turn, so every following
        // record must come from bytes still held.
        Stream.ReleaseBefore(static_cast<size_t>(Stream.Position()));
        ASSERT_TRUE(Stream.NextRecord(Header, Body));
        ASSERT_EQ(Body.size(), 8000u);
        EXPECT_EQ(Body[0], static_cast<uint8_t>(I));
        EXPECT_EQ(Body[7999], static_cast<uint8_t>(I + 7999));
    }
    // After the 400th record the stream is at its end.
    EXPECT_FALSE(Stream.NextRecord(Header, Body));
    try {
        // Position 10 lies inside the released part, so the seek throws with a message naming the
        // target.
        Stream.Seek(10, 0);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Seek to 10 goes back to bytes the reader has left behind");
    }
    // Seeking from the end still works because it lands ahead of the released part; it returns the
    // full stream length.
    EXPECT_EQ(Stream.Seek(0, 2), static_cast<int64_t>(Book.size()));
}

TEST(XLSStream, FilesThatCannotBeOpened)
{
    const std::string Missing = std::filesystem::temp_directory_path() / "tabulon-no-such-file.xls";
    const std::string Folder = std::filesystem::temp_directory_path();
    TXLSStream Stream;
    try {
        Stream.OpenRead(Missing);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), ("Cannot open file \"" + Missing + "\": No such file or directory").c_str());
    }
    try {
        Stream.OpenRead(Folder);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), ("Cannot open file \"" + Folder + "\": Is a directory").c_str());
    }
    // Skipped for root, who can open a file whatever its permissions, so the open would not fail.
    if (::geteuid() != 0) {
        TTempFile File(BOFOld(0x0009, 0x0010));
        std::filesystem::permissions(File.Path(), std::filesystem::perms::none);
        EXPECT_THROW(Stream.OpenRead(File.Path()), Exception);
    }
}

TEST(XLSStream, CompoundDocumentStreams)
{
    // The BIFF8 BOF has a 16-byte body, while the hand-built BIFF5 BOF has 4 bytes, so the header
    // length read below tells which stream was opened. The version follows the BOF, not the
    // stream's name.
    const TBytes Biff8 = Cat({BOF8(0x0005), EOFRec()});
    const TBytes Biff5 = Cat({Rec(0x0809, {0, 5, 5, 0}), EOFRec()});
    struct {
        const char* What;
        std::vector<TCfbElement> Elements;
        TExcelVersion Version;
        const char* Message;
    } Cases[] = {
        {"Workbook wins over Book", {{"Book", false, Biff5, {}}, {"Workbook", false, Biff8, {}}}, xvExcel97, nullptr},
        {"Book alone", {{"Book", false, Biff5, {}}}, xvExcel50, nullptr},
        {"names in any letter case", {{"BOOK", false, Biff5, {}}, {"WorkBook", false, Biff8, {}}}, xvExcel97,
         nullptr},
        {"BOOK in capitals", {{"BOOK", false, Biff5, {}}}, xvExcel50, nullptr},
        {"BIFF8 in a Book stream", {{"book", false, Biff8, {}}}, xvExcel97, nullptr},
        {"no workbook at all", {{"\005SummaryInformation", false, {1, 2, 3}, {}}}, xvNone,
         "File is not a Excel Workbook"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TXLSStream Stream;
        try {
            // A case with a Message must throw from OpenBytes. A case without one must open,
            // report no stream error and stand at the first BOF.
            EXPECT_EQ(Stream.OpenBytes(MakeCompound(Case.Elements)), Case.Version);
            EXPECT_EQ(Case.Message, nullptr);
            EXPECT_TRUE(Stream.StreamError().empty());
            TBiffHeader Header;
            ASSERT_EQ(Stream.ReadHeader(Header), 4);
            EXPECT_EQ(Header.RecId, 0x0809);
            EXPECT_EQ(Header.RecLen, Case.Version == xvExcel97 ? 16 : 4);
        } catch (const Exception& E) {
            ASSERT_NE(Case.Message, nullptr) << E.what();
            EXPECT_STREQ(E.what(), Case.Message);
        }
    }
}

TEST(XLSStream, NextRecordGivesEachRecordThenTheEnd)
{
    TXLSStream Stream;
    // The trailing two bytes are too few for a 4-byte header, so the reader takes them as the end
    // rather than as a broken record.
    Stream.OpenBytes(Cat({BOFOld(0x0409, 0x0010), Rec(0x0055, {8, 0}), Rec(0x0031, {1, 2, 3}), {0x0A, 0x00}}));
    TBiffHeader Header;
    std::span<const uint8_t> Body;
    ASSERT_TRUE(Stream.NextRecord(Header, Body));
    EXPECT_EQ(Header.RecId, 0x0409);
    EXPECT_EQ(Body.size(), 6u);
    // PeekHeader reads the next header without moving past it, since the following NextRecord
    // still returns 0x0055.
    ASSERT_TRUE(Stream.PeekHeader(Header));
    EXPECT_EQ(Header.RecId, 0x0055);
    ASSERT_TRUE(Stream.NextRecord(Header, Body));
    EXPECT_EQ(Header.RecId, 0x0055);
    EXPECT_EQ(Body[0], 8);
    ASSERT_TRUE(Stream.NextRecord(Header, Body));
    EXPECT_EQ(Header.RecId, 0x0031);
    EXPECT_FALSE(Stream.NextRecord(Header, Body)); // 2 bytes left: the end
    EXPECT_FALSE(Stream.PeekHeader(Header));

    // FONT announces 3 bytes, but only 1 follows.
    Stream.OpenBytes(Cat({BOFOld(0x0409, 0x0010), {0x31, 0x00, 0x03, 0x00, 0x01}}));
    ASSERT_TRUE(Stream.NextRecord(Header, Body));
    try {
        Stream.NextRecord(Header, Body);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Record 0x0031 (FONT) runs past the end of the stream: 3 bytes announced, 1 left");
    }
}

TEST(XLSStream, BareWorkbookStreamsReadInTheirVersion)
{
    // LABEL with a 3000-character text: longer than any BIFF5 record, and
    // read only when the stream is taken for BIFF8.
    TBytes Label8;
    // The BIFF8 LABEL body is row 0, column 0, format 15 and length 3000, then a flag byte of 0
    // for 8-bit characters. The BIFF5 body below has no flag byte and 3 characters.
    PutU16(Label8, 0);
    PutU16(Label8, 0);
    PutU16(Label8, 15);
    PutU16(Label8, 3000);
    Label8.push_back(0);
    Label8.resize(Label8.size() + 3000, 'x');
    TBytes Label5 = {0, 0, 0, 0, 15, 0, 3, 0, 'a', 'b', 'c'};
    const struct {
        const char* What;
        TBytes Stream;
        TExcelVersion Version;
        std::string Text;
    } Cases[] = {
        {"BIFF8", Cat({BOF8(0x0005), BoundSheet8("Sheet"), EOFRec(), BOF8(0x0010), Rec(0x0204, Label8), EOFRec()}),
         xvExcel97, std::string(3000, 'x')},
        {"BIFF5", Cat({BOF5(0x0005), BoundSheet5("Sheet"), EOFRec(), BOF5(0x0010), Rec(0x0204, Label5), EOFRec()}),
         xvExcel50, "abc"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TTabulon XLS;
        XLS.ReadBytes(Case.Stream);
        EXPECT_EQ(XLS.GetVersion(), Case.Version);
        ASSERT_EQ(XLS.Sheets().Count(), 1);
        EXPECT_EQ(XLS.Sheets()[0].GetName(), "Sheet");
        EXPECT_EQ(XLS.Sheets()[0].GetCellText(0, 0), Case.Text);
    }
}

TEST(XLSStream, WorkbookThatIsNoStreamGivesNoVersion)
{
    TXLSStream Stream;
    // A storage named Workbook does not throw. OpenBytes returns xvNone, keeps the reason in
    // StreamError, and later reads find nothing.
    EXPECT_EQ(Stream.OpenBytes(MakeCompound({{"Workbook", true, {}, {}}})), xvNone);
    EXPECT_EQ(Stream.StreamError(), "\"Workbook\" is a storage, not a stream");
    TBiffHeader Header;
    EXPECT_EQ(Stream.ReadHeader(Header), 0);
}

TEST(XLSStream, PreserveMacrosCopiesSubStorages)
{
    const TBytes File = MakeCompound({
        {"Workbook", false, Cat({BOF8(0x0005), EOFRec()}), {}},
        {"_VBA_PROJECT_CUR", true, {}, {{"VBA", true, {}, {{"dir", false, {7, 7, 7}, {}}}}}},
        {"\001CompObj", false, {1}, {}},
        {"_SX_DB_CUR", true, {}, {}},
    });
    std::vector<TStorageCopy> Extra;
    // The entry already in the list shows that copies are appended after it rather than replacing
    // it.
    Extra.emplace_back().Name = "kept";
    TXLSStream Stream;
    Stream.ExtraObjects = &Extra;
    Stream.PreserveMacros = false;
    // With PreserveMacros off, nothing is added to the list.
    Stream.OpenBytes(File);
    ASSERT_EQ(Extra.size(), 1u);

    Stream.PreserveMacros = true;
    EXPECT_EQ(Stream.OpenBytes(File), xvExcel97);
    // Only the two storages are copied, in the order the file lists them; the top-level stream
    // between them is not.
    ASSERT_EQ(Extra.size(), 3u);
    EXPECT_EQ(Extra[1].Name, "_VBA_PROJECT_CUR");
    EXPECT_EQ(Extra[2].Name, "_SX_DB_CUR");
    ASSERT_EQ(Extra[1].Children.size(), 1u);
    ASSERT_EQ(Extra[1].Children[0].Children.size(), 1u);
    // The dir stream sits two storage levels down, under _VBA_PROJECT_CUR and VBA.
    const TStorageCopy& Dir = Extra[1].Children[0].Children[0];
    EXPECT_EQ(Dir.Name, "dir");
    EXPECT_EQ(Dir.Bytes.size(), 4096u); // the builder pads streams
    EXPECT_EQ(Dir.Bytes[0], 7);
}

} // namespace
