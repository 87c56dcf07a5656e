/*
 * Checks TCompoundFile on documents that BuildCompound assembles in memory from entry specs. Many
 * cases then damage a document by overwriting single words with Put16 and Put32, at offsets the
 * builder reports through SectorOffset, FatOffset, DirOffset and MiniFatOffset. Each case expects
 * either the bytes read back or the exact text of the Exception that OpenMemory, Open, ReadStream,
 * CopyStorage or LocateStream throws. OpenError and ErrorOf turn that Exception into a string,
 * empty on success. The cases separate damage that stops opening from damage that only the stream,
 * storage copy or small streams meeting it refuse.
 */
#include "CompoundFileBuilder.h"

#include "biff/CompoundFile.h"
#include "model/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace cfbtest;

namespace {

// The bytes are taken by value and moved into OpenMemory. Only Exception is caught, so any other
// exception type escapes and fails the test instead.
std::string OpenError(std::vector<uint8_t> Bytes)
{
    TCompoundFile File;
    try {
        File.OpenMemory(std::move(Bytes));
    } catch (const Exception& E) {
        return E.what();
    }
    return "";
}

// Runs any callable, such as ReadStream, CopyStorage, LocateStream or opening a path. It gives the
// text of the Exception thrown, or "" when the call returns.
template <typename F> std::string ErrorOf(F&& Call)
{
    try {
        Call();
    } catch (const Exception& E) {
        return E.what();
    }
    return "";
}

// A typical workbook file: the workbook stream in the FAT, two small property
// streams in the mini stream, and a macro storage with a nested storage.
// Entry indices: 0 root, 1 Workbook, 2 SummaryInformation, 3 macro storage,
// 4 VBA (small), 5 Sub storage, 6 Data (big), 7 DocumentSummaryInformation.
// The root's tree: Workbook at the top, SummaryInformation left of it and
// DocumentSummaryInformation left of that, the macro storage on the right.
std::vector<TEntrySpec> SampleEntries()
{
    // The spec fields, as this file uses them, are: UTF-16 name, type (5 root, 1 storage, 2
    // stream), data, left sibling, right sibling, child, then a byte that CopyStorage reports as
    // Clsid[0]. NoStream marks a missing link.
    std::vector<TEntrySpec> E(8);
    E[0] = {u"Root Entry", 5, {}, NoStream, NoStream, 1, 0};
    E[1] = {u"Workbook", 2, Pattern(10000, 1), 2, 3, NoStream, 0};
    E[2] = {u"\x05SummaryInformation", 2, Pattern(200, 2), 7, NoStream, NoStream, 0};
    E[3] = {u"_VBA_PROJECT_CUR", 1, {}, NoStream, NoStream, 4, 0x42};
    // VBA has Sub as its right sibling, so CopyStorage lists VBA first, then Sub with Data under
    // it.
    E[4] = {u"VBA", 2, Pattern(100, 4), NoStream, 5, NoStream, 0};
    E[5] = {u"Sub", 1, {}, NoStream, NoStream, 6, 0};
    E[6] = {u"Data", 2, Pattern(5000, 6), NoStream, NoStream, NoStream, 0};
    E[7] = {u"\x05" u"DocumentSummaryInformation", 2, Pattern(150, 7), NoStream, NoStream, NoStream, 0};
    return E;
}

// The parameter is the sector shift: 9 for 512-byte sectors, 12 for 4096-byte sectors.
class CompoundFileSectorSize : public testing::TestWithParam<unsigned> {};

} // namespace

TEST_P(CompoundFileSectorSize, ReadsListingStreamsAndStorageCopies)
{
    const std::vector<TEntrySpec> Entries = SampleEntries();
    TCompoundFile File;
    File.OpenMemory(BuildCompound(Entries, GetParam()).Bytes);

    // In-order walk of the root's tree, not the order of the entries.
    const std::vector<TStorageElement>& List = File.RootElements();
    // Only the root's four children are listed; VBA, Sub and Data below the macro storage are not.
    ASSERT_EQ(List.size(), 4u);
    // DocumentSummaryInformation, left of SummaryInformation, comes first. "\x05" is closed off as
    // its own literal because D is a hex digit and would otherwise extend the escape.
    const std::string Expected[4][2] = {{"\x05" "DocumentSummaryInformation", "150"},
                                        {"\x05" "SummaryInformation", "200"},
                                        {"Workbook", "10000"},
                                        {"_VBA_PROJECT_CUR", "0"}};
    for (size_t I = 0; I < 4; ++I) {
        EXPECT_EQ(List[I].Name, Expected[I][0]);
        EXPECT_EQ(std::to_string(List[I].Size), Expected[I][1]);
        // The macro storage at index 3 is the only storage, and its Size reads 0.
        EXPECT_EQ(List[I].Type, I == 3 ? TStorageElementType::Storage : TStorageElementType::Stream);
    }

    EXPECT_EQ(File.ReadStream("Workbook"), Entries[1].Data);
    EXPECT_EQ(File.ReadStream("\x05SummaryInformation"), Entries[2].Data);
    // Lookup is case-sensitive. ReadStream refuses a storage's name and CopyStorage refuses a
    // stream's name, each with a not-found message.
    EXPECT_EQ(ErrorOf([&] { File.ReadStream("workbook"); }), "Stream \"workbook\" not found");
    EXPECT_EQ(ErrorOf([&] { File.ReadStream("_VBA_PROJECT_CUR"); }), "Stream \"_VBA_PROJECT_CUR\" not found");
    EXPECT_EQ(ErrorOf([&] { File.CopyStorage("Workbook"); }), "Storage \"Workbook\" not found");

    // The copy keeps the name both as UTF-8 Name and as the stored UTF-16 RawName. It also keeps
    // the CLSID and the children in tree order, with each stream's bytes, down through nested
    // storages.
    const TStorageCopy Copy = File.CopyStorage("_VBA_PROJECT_CUR");
    EXPECT_EQ(Copy.Name, "_VBA_PROJECT_CUR");
    EXPECT_EQ(Copy.RawName, u"_VBA_PROJECT_CUR");
    EXPECT_EQ(Copy.Clsid[0], 0x42);
    ASSERT_EQ(Copy.Children.size(), 2u);
    EXPECT_EQ(Copy.Children[0].Name, "VBA");
    EXPECT_EQ(Copy.Children[0].Type, TStorageElementType::Stream);
    EXPECT_EQ(Copy.Children[0].Bytes, Entries[4].Data);
    EXPECT_EQ(Copy.Children[1].Name, "Sub");
    ASSERT_EQ(Copy.Children[1].Children.size(), 1u);
    EXPECT_EQ(Copy.Children[1].Children[0].Bytes, Entries[6].Data);

    // After Close the listing is empty, and lookups fail as they would for a name never present.
    File.Close();
    EXPECT_TRUE(File.RootElements().empty());
    EXPECT_EQ(ErrorOf([&] { File.ReadStream("Workbook"); }), "Stream \"Workbook\" not found");
}

// The prefix is left empty; the generator names the instances by sector size instead of by
// parameter index.
INSTANTIATE_TEST_SUITE_P(, CompoundFileSectorSize, testing::Values(9u, 12u),
                         [](const auto& Info) { return Info.param == 9 ? "Sectors512" : "Sectors4096"; });

// 7500000 / 512 rounds up to 14649 sectors. At 128 four-byte FAT entries per sector, that needs at
// least 115 FAT sectors.
TEST(CompoundFile, FollowsTheDifatPastTheHeader)
{
    // 7.5 MB at 512 bytes a sector needs more FAT sectors than the header's
    // 109 slots, so the rest are listed in DIFAT sectors.
    std::vector<TEntrySpec> E(2);
    E[0] = {u"Root Entry", 5, {}, NoStream, NoStream, 1, 0};
    E[1] = {u"Workbook", 2, Pattern(7500000, 9), NoStream, NoStream, NoStream, 0};
    TBuilt Built = BuildCompound(E);
    ASSERT_FALSE(Built.DifatSectors.empty());
    {
        TCompoundFile File;
        File.OpenMemory(Built.Bytes);
        EXPECT_EQ(File.ReadStream("Workbook"), E[1].Data);
    }

    // A DIFAT that ends early is accepted as such; what lies past the FAT it
    // lists (here the directory, written last) cannot be reached.
    Built.Put32(68, EndOfChain);
    EXPECT_EQ(OpenError(Built.Bytes),
              StrFmt("Compound document is damaged: FAT chain of the directory leads past the end of the FAT at "
                     "sector %u (the DIFAT lists 109 of %zu FAT sectors)",
                     Built.DirStart, Built.FatSectors.size()));

}

// 16000000 / 512 = 31250 sectors need at least 245 FAT sectors. That leaves 136 past the header's
// 109, more than one DIFAT sector's 127 numbers, because its last four bytes link on.
TEST(CompoundFile, RefusesADamagedDifat)
{
    // Only documents of several megabytes have DIFAT sectors, so the fuzz
    // targets (inputs up to 32 KB) never reach these checks. 16 MB at 512
    // bytes a sector needs two DIFAT sectors.
    std::vector<TEntrySpec> E(2);
    E[0] = {u"Root Entry", 5, {}, NoStream, NoStream, 1, 0};
    E[1] = {u"Workbook", 2, Pattern(16000000, 3), NoStream, NoStream, NoStream, 0};
    const TBuilt Built = BuildCompound(E);
    ASSERT_EQ(Built.DifatSectors.size(), 2u);
    // The sector count after the 512-byte header, as quoted in the messages.
    const uint32_t Sectors = static_cast<uint32_t>(Built.Bytes.size() / 512 - 1);
    // FirstDifat is the byte offset of the first DIFAT sector; +508 is its link to the next DIFAT
    // sector.
    const size_t FirstDifat = Built.SectorOffset(Built.DifatSectors[0]);
    const size_t HeaderDifat = 76; // the header's 109 FAT sector numbers
    struct TCase {
        const char* What;
        size_t Offset;
        uint32_t Value;
        std::string Message;
    };
    // The cases write, in order: the header's first DIFAT link, which goes past the end; the first
    // DIFAT sector's own link, set to itself; its first slot, set equal to FAT sector 0, which the
    // header already lists at 76; and header slot 1 at 80, set to the second DIFAT sector.
    const TCase Cases[] = {
        {"chain outside the file", 68, Sectors + 5,
         StrFmt("DIFAT chain leads to sector %u outside the file (%u sectors)", Sectors + 5, Sectors)},
        {"chain back to itself", FirstDifat + 508, Built.DifatSectors[0],
         StrFmt("DIFAT chain has a cycle at sector %u", Built.DifatSectors[0])},
        {"FAT sector listed twice", FirstDifat, Built.FatSectors[0],
         StrFmt("sector %u is listed twice as a FAT sector", Built.FatSectors[0])},
        {"DIFAT sector listed as a FAT sector", HeaderDifat + 4, Built.DifatSectors[1],
         StrFmt("FAT sector 1 is sector %u, which is a DIFAT sector", Built.DifatSectors[1])},
    };
    for (const TCase& C : Cases) {
        // Each case damages its own copy, so the faults never combine.
        TBuilt Damaged = Built;
        Damaged.Put32(C.Offset, C.Value);
        EXPECT_EQ(OpenError(std::move(Damaged.Bytes)), "Compound document is damaged: " + C.Message) << C.What;
    }
}

TEST(CompoundFile, DirectoryTreesOfAnyShapeEnd)
{
    // A degenerate tree: 3000 streams, each the left sibling of the one
    // before. The walk must not recurse per entry.
    const uint32_t Count = 3000;
    std::vector<TEntrySpec> Chain(Count + 1);
    Chain[0] = {u"Root Entry", 5, {}, NoStream, NoStream, 1, 0};
    for (uint32_t I = 1; I <= Count; ++I)
        Chain[I] = {u"S" + std::u16string(1, char16_t(u'0' + I % 10)), 2, {}, I < Count ? I + 1 : NoStream,
                    NoStream, NoStream, 0};
    TCompoundFile File;
    File.OpenMemory(BuildCompound(Chain).Bytes);
    ASSERT_EQ(File.RootElements().size(), Count);
    // 3000 % 10 = 0 is why the leftmost entry is named "S0".
    EXPECT_EQ(File.RootElements().front().Name, "S0"); // entry 3000, the leftmost

    // Links back into the tree (a cycle, and an entry reached twice) list
    // each entry once and end.
    std::vector<TEntrySpec> E = SampleEntries();
    E[7].Right = 1; // back up to the tree's top
    E[2].Right = 7; // DocumentSummaryInformation reached a second time
    E[4].Left = 3;  // the macro storage inside itself
    TCompoundFile Looped;
    Looped.OpenMemory(BuildCompound(E).Bytes);
    // The count stays at four, so each loop is cut where an entry is met again rather than refused
    // at open.
    EXPECT_EQ(Looped.RootElements().size(), 4u);
    const TStorageCopy Copy = Looped.CopyStorage("_VBA_PROJECT_CUR");
    // Only VBA and Sub are children: the storage met again under VBA's left link adds nothing.
    EXPECT_EQ(Copy.Children.size(), 2u);

    // Storages nested deeper than any real document are refused.
    std::vector<TEntrySpec> Deep(101);
    Deep[0] = {u"Root Entry", 5, {}, NoStream, NoStream, 1, 0};
    for (uint32_t I = 1; I <= 100; ++I)
        Deep[I] = {u"D", 1, {}, NoStream, NoStream, I < 100 ? I + 1 : NoStream, 0};
    TCompoundFile Nested;
    // Opening succeeds; the depth limit is met only by CopyStorage, which descends into every
    // child storage.
    Nested.OpenMemory(BuildCompound(Deep).Bytes);
    EXPECT_EQ(ErrorOf([&] { Nested.CopyStorage("D"); }),
              "Compound document is damaged: storage \"D\" is nested more than 64 levels deep");
}

TEST(CompoundFile, DamageGivesAClearMessage)
{
    const TBuilt Base = BuildCompound(SampleEntries());
    // 10000 bytes take 20 sectors: 19 full ones and 272 bytes. Cutting the chain after Wb + 1
    // leaves 2 sectors, 1024 bytes, and ending it at Wb + 9 leaves 10 sectors, 5120 bytes,
    // matching the expected messages.
    const uint32_t Wb = Base.Starts[1];   // Workbook: sectors Wb .. Wb + 19
    // Bytes/512 - 1 sectors follow the header, numbered from 0. So Last is the final sector's
    // number and Last + 1 the count quoted. The "stream runs into the FAT" case expects that final
    // sector to belong to the FAT.
    const uint32_t Last = static_cast<uint32_t>(Base.Bytes.size() / 512 - 2);
    // An empty OpenMessage means OpenMemory succeeds, and StreamMessage is then the text
    // ReadStream("Workbook") gives. A file cut to SectorOffset(Wb + 5) + 100 bytes counts Wb + 6
    // sectors, the partial sector included, and FAT sector 0 lies past them.
    struct TCase {
        const char* What;
        std::function<void(TBuilt&)> Damage;
        std::string OpenMessage;   // empty: opens
        std::string StreamMessage; // of ReadStream("Workbook") when it opens
    };
    const std::string D = "Compound document is damaged: ";
    // Offsets written: in the header, 28 byte order, 30 sector shift, 32 mini sector shift, 48
    // first directory sector, and 76 and 80 the first two FAT sector slots. In a directory entry,
    // 66 type, 68 a sibling link, 116 start sector and 120 size.
    const TCase Cases[] = {
        {"header cut short", [](TBuilt& B) { B.Bytes.resize(300); },
         D + "the file holds 300 bytes, fewer than its 512-byte header", ""},
        {"nothing after the header", [](TBuilt& B) { B.Bytes.resize(512); },
         D + "the file holds 512 bytes and no sector after its header", ""},
        {"signature", [](TBuilt& B) { B.Bytes[0] = 0; }, "File is not a compound document", ""},
        {"sector size", [](TBuilt& B) { B.Put16(30, 10); },
         D + "unsupported sector size 2^10 (expected 512 or 4096 bytes)", ""},
        {"mini sector size", [](TBuilt& B) { B.Put16(32, 7); },
         D + "unsupported mini sector size 2^7 (expected 64 bytes)", ""},
        {"FAT sector outside the file", [](TBuilt& B) { B.Put32(76, 5000); },
         D + "FAT sector 0 is sector 5000, outside the file (" + std::to_string(Last + 1) + " sectors)", ""},
        {"directory outside the file", [](TBuilt& B) { B.Put32(48, 0x7FFFFFFF); },
         D + "FAT chain of the directory leads to sector 2147483647 outside the file (" +
             std::to_string(Last + 1) + " sectors)",
         ""},
        {"directory link outside the directory", [](TBuilt& B) { B.Put32(B.DirOffset(2) + 68, 40); },
         D + "directory entry 2 links to entry 40 outside the directory (8 entries)", ""},
        {"root entry of the wrong type", [](TBuilt& B) { B.Bytes[B.DirOffset(0) + 66] = 1; },
         D + "the first directory entry is not the root storage", ""},
        {"FAT cycle", [&](TBuilt& B) { B.Put32(B.FatOffset(Wb + 12), Wb + 3); }, "",
         D + "FAT chain of stream \"Workbook\" has a cycle at sector " + std::to_string(Wb + 3)},
        {"chain into a free sector", [&](TBuilt& B) { B.Put32(B.FatOffset(Wb + 1), FreeSect); }, "",
         D + "FAT chain of stream \"Workbook\" runs into a free sector after 1024 bytes"},
        {"chain outside the file", [&](TBuilt& B) { B.Put32(B.FatOffset(Wb), 99999); }, "",
         D + "FAT chain of stream \"Workbook\" leads to sector 99999 outside the file (" +
             std::to_string(Last + 1) + " sectors)"},
        {"chain shorter than the size", [&](TBuilt& B) { B.Put32(B.FatOffset(Wb + 9), EndOfChain); }, "",
         D + "stream \"Workbook\" declares 10000 bytes, but its FAT chain ends after 5120 bytes"},
        {"file ends inside a stream",
         [&](TBuilt& B) {
             // The Workbook's last sector now links to Last + 1, one sector past the old end of
             // the file.
             B.Put32(B.FatOffset(Wb + 19), Last + 1);
             // A size of 11000 bytes needs 22 sectors, one more than the relinked chain reaches.
             B.Put32(B.DirOffset(1) + 120, 11000);
             // Only 100 bytes of the new sector exist, so 20 * 512 + 100 = 10340 bytes are there.
             // The stream is refused rather than returned short.
             B.Bytes.resize(B.Bytes.size() + 100, 0x55);
         },
         "", D + "stream \"Workbook\" declares 11000 bytes, but the file ends after 10340 of them"},
        {"stream runs into the FAT", [&](TBuilt& B) { B.Put32(B.FatOffset(Wb + 10), Last); }, "",
         D + "FAT chain of stream \"Workbook\" runs into sector " + std::to_string(Last) +
             ", which belongs to the FAT"},
        {"file truncated before its FAT", [&](TBuilt& B) { B.Bytes.resize(B.SectorOffset(Wb + 5) + 100); },
         D + "FAT sector 0 is sector " + std::to_string(Base.FatSectors[0]) + ", outside the file (" +
             std::to_string(Wb + 6) + " sectors)",
         ""},
        {"byte order mark ignored", [](TBuilt& B) { B.Put16(28, 0xFEFF); }, "", ""},
        {"header lists more FAT sectors than it declares", [](TBuilt& B) { B.Put32(80, 7); }, "", ""},
    };
    // Each case damages a fresh copy of Base and uses a new TCompoundFile. Reading is tried only
    // after a successful open.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TBuilt B = Base;
        C.Damage(B);
        TCompoundFile File;
        const std::string Open = ErrorOf([&] { File.OpenMemory(B.Bytes); });
        EXPECT_EQ(Open, C.OpenMessage);
        if (Open.empty()) {
            EXPECT_EQ(ErrorOf([&] { File.ReadStream("Workbook"); }), C.StreamMessage);
        }
    }
}

TEST(CompoundFile, SmallWorkbookReadAsFarAsTheFileHoldsIt)
{
    // A 1000-byte workbook lives in the mini stream (16 mini sectors, two
    // sectors). Its second sector is moved to the end of the file, where a
    // writer that does not pad may cut it short.
    const std::vector<TEntrySpec> Entries = {{u"Root Entry", 5, {}, NoStream, NoStream, 1, 0},
                                             {u"Workbook", 2, Pattern(1000, 3), NoStream, NoStream, NoStream, 0}};
    TBuilt Base = BuildCompound(Entries);
    // Starts[0] is the root entry's start sector, where the mini stream begins.
    const uint32_t Mini = Base.Starts[0];
    // Bytes/512 - 1 sectors exist, numbered 0 to End - 1, so End is the number the appended sector
    // gets.
    const uint32_t End = static_cast<uint32_t>(Base.Bytes.size() / 512 - 1);
    const std::vector<uint8_t> Tail(Base.Bytes.begin() + Base.SectorOffset(Mini + 1),
                                    Base.Bytes.begin() + Base.SectorOffset(Mini + 2));
    // Relinks the mini stream as Mini, then End, then end of chain, and frees Mini + 1, so its
    // second half is read from the appended copy.
    Base.Put32(Base.FatOffset(Mini), End);
    Base.Put32(Base.FatOffset(Mini + 1), FreeSect);
    Base.Put32(Base.FatOffset(End), EndOfChain);
    Base.Bytes.insert(Base.Bytes.end(), Tail.begin(), Tail.end());

    const std::string D = "Compound document is damaged: ";
    // The mini stream's second sector holds its bytes 512 to 1023, and the workbook ends at byte
    // 1000. Cutting that sector to 488 bytes leaves 512 + 488 = 1000, exactly enough, while 400
    // bytes leaves 912. A declared size of 990 falls short too, whereas 1000, not a multiple of
    // 64, is enough.
    const struct {
        const char* What;
        uint32_t MiniStreamSize; // the root entry's size
        size_t LastSectorBytes;
        std::string Message;
    } Cases[] = {
        {"whole sectors", 1024, 512, ""},
        {"mini stream size not a multiple of 64", 1000, 512, ""},
        {"last sector cut after the workbook's bytes", 1024, 488, ""},
        {"both", 1000, 488, ""},
        {"mini stream size short of the workbook", 990, 512,
         D + "stream \"Workbook\" declares 1000 bytes, but the mini stream ends after 990 of them"},
        {"last sector cut inside the workbook", 1024, 400,
         D + "stream \"Workbook\" declares 1000 bytes, but the mini stream ends after 912 of them"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TBuilt B = Base;
        B.Put32(B.DirOffset(0) + 120, Case.MiniStreamSize);
        // Removes 512 - LastSectorBytes bytes from the end of the appended sector; a value of 512
        // leaves it whole.
        B.Bytes.resize(B.Bytes.size() - (512 - Case.LastSectorBytes));
        TCompoundFile File;
        File.OpenMemory(B.Bytes);
        std::vector<uint8_t> Got;
        EXPECT_EQ(ErrorOf([&] { Got = File.ReadStream("Workbook"); }), Case.Message);
        if (Case.Message.empty()) {
            EXPECT_EQ(Got, Entries[1].Data);
        }
    }
}

TEST(CompoundFile, DamageConfinedToOneStream)
{
    // No two streams may hold the same sector: here the Data stream of the
    // nested storage starts inside the workbook's chain.
    TBuilt B = BuildCompound(SampleEntries());
    // Data, entry 6, gets the Workbook's third sector as its start sector (+116), so the Data
    // chain follows the Workbook's from there.
    B.Put32(B.DirOffset(6) + 116, B.Starts[1] + 2);
    TCompoundFile File;
    File.OpenMemory(B.Bytes);
    EXPECT_EQ(File.ReadStream("Workbook").size(), 10000u);
    // The second read must succeed as well, so reading a stream again does not count as another
    // stream taking its sectors.
    EXPECT_EQ(File.ReadStream("Workbook").size(), 10000u);
    // Data is reached only through CopyStorage, whose copy fails as a whole. The message names the
    // shared sector and the stream it belongs to.
    EXPECT_EQ(ErrorOf([&] { File.CopyStorage("_VBA_PROJECT_CUR"); }),
              StrFmt("Compound document is damaged: FAT chain of stream \"Data\" runs into sector %u, which belongs "
                     "to stream \"Workbook\"",
                     B.Starts[1] + 2));

    // A damaged mini stream spoils the small streams only.
    TBuilt M = BuildCompound(SampleEntries());
    // SummaryInformation's 200 bytes take four 64-byte mini sectors. Its second mini sector now
    // points back to the first, giving a cycle at Starts[2].
    M.Put32(M.MiniFatOffset(M.Starts[2] + 1), M.Starts[2]);
    TCompoundFile Mini;
    Mini.OpenMemory(M.Bytes);
    // Workbook is held through the FAT, so damage to the mini FAT leaves it readable.
    EXPECT_EQ(Mini.ReadStream("Workbook").size(), 10000u);
    EXPECT_EQ(ErrorOf([&] { Mini.ReadStream("\x05SummaryInformation"); }),
              StrFmt("Compound document is damaged: mini FAT chain of stream \"\x05SummaryInformation\" has a cycle "
                     "at mini sector %u",
                     M.Starts[2]));
    // The root entry's start sector is where the mini stream begins. Pointing it past the end
    // still lets the file open and Workbook read, while small streams are refused.
    M.Put32(M.DirOffset(0) + 116, 99999);
    TCompoundFile NoMini;
    NoMini.OpenMemory(M.Bytes);
    EXPECT_EQ(NoMini.ReadStream("Workbook").size(), 10000u);
    EXPECT_EQ(ErrorOf([&] { NoMini.ReadStream("\x05SummaryInformation"); }),
              StrFmt("Compound document is damaged: FAT chain of the mini stream leads to sector 99999 outside the "
                     "file (%zu sectors)",
                     M.Bytes.size() / 512 - 1));
}

TEST(CompoundFile, OpensFilesByPath)
{
    const auto Dir = std::filesystem::temp_directory_path() / "tabulon-cfb-test";
    std::filesystem::create_directories(Dir);
    const auto Path = (Dir / "sample.xls").string();
    const TBuilt B = BuildCompound(SampleEntries());
    // The temporary ofstream is closed at the end of the statement, so the whole file is on disk
    // before it is checked.
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(B.Bytes.data()), B.Bytes.size());

    EXPECT_TRUE(TCompoundFile::IsCompoundFile(Path));
    // IsCompoundFile answers false for a directory or a missing path instead of throwing.
    EXPECT_FALSE(TCompoundFile::IsCompoundFile(Dir.string()));
    EXPECT_FALSE(TCompoundFile::IsCompoundFile((Dir / "missing.xls").string()));
    TCompoundFile File;
    File.Open(Path);
    EXPECT_EQ(File.ReadStream("Workbook").size(), 10000u);

    const std::string Missing = (Dir / "missing.xls").string();
    // The message carries the system's error text after the quoted path.
    EXPECT_EQ(ErrorOf([&] { File.Open(Missing); }),
              "Cannot open file \"" + Missing + "\": No such file or directory");
    // A failed Open leaves the object with no listing, although it held the sample before.
    EXPECT_TRUE(File.RootElements().empty());
    EXPECT_EQ(ErrorOf([&] { File.Open(Dir.string()); }),
              "Cannot open file \"" + Dir.string() + "\": Is a directory");
    std::filesystem::remove_all(Dir);
}

TEST(CompoundFile, ServesAContiguousStreamWhereItLies)
{
    const std::vector<TEntrySpec> Entries = SampleEntries();
    const TBuilt Base = BuildCompound(Entries);
    const std::vector<uint8_t>& Want = Entries[1].Data;
    {
        TCompoundFile File;
        File.OpenMemory(Base.Bytes);
        std::vector<uint8_t> Copy;
        // The Workbook's sectors lie one after another in the built file, so LocateStream serves
        // the stream in place. Copy stays empty and Offset is the byte offset of its first sector.
        const TCompoundFile::TStreamPlace Place = File.LocateStream("Workbook", Copy);
        EXPECT_TRUE(Place.InPlace);
        EXPECT_TRUE(Copy.empty());
        EXPECT_EQ(Place.Offset, Base.SectorOffset(Base.Starts[1]));
        // After ReleaseBytes the object holds no listing, and the returned bytes are the ones
        // Offset points into.
        const std::vector<uint8_t> Bytes = File.ReleaseBytes();
        // Size is the declared 10000 bytes, not the 20 * 512 = 10240 that the sectors cover.
        ASSERT_EQ(Place.Size, Want.size());
        EXPECT_TRUE(std::equal(Want.begin(), Want.end(), Bytes.begin() + Place.Offset));
        EXPECT_TRUE(File.RootElements().empty());
    }
    {
        // The workbook's sixth and seventh sectors trade places in the file
        // and in the chain: the same bytes, no longer in one piece.
        TBuilt B = Base;
        const uint32_t S = B.Starts[1];
        // Swaps the contents of sectors S + 5 and S + 6.
        std::swap_ranges(B.Bytes.begin() + B.SectorOffset(S + 5), B.Bytes.begin() + B.SectorOffset(S + 6),
                         B.Bytes.begin() + B.SectorOffset(S + 6));
        // The chain becomes S+4, S+6, S+5, S+7. Reading follows the moved bytes, so the content is
        // unchanged, but the sectors are no longer in file order and the stream is copied.
        B.Put32(B.FatOffset(S + 4), S + 6);
        B.Put32(B.FatOffset(S + 6), S + 5);
        B.Put32(B.FatOffset(S + 5), S + 7);
        TCompoundFile File;
        File.OpenMemory(B.Bytes);
        std::vector<uint8_t> Copy;
        const TCompoundFile::TStreamPlace Place = File.LocateStream("Workbook", Copy);
        EXPECT_FALSE(Place.InPlace);
        EXPECT_EQ(Place.Size, Want.size());
        EXPECT_EQ(Copy, Want);
        EXPECT_EQ(File.ReadStream("Workbook"), Want);
    }
    {
        // Small streams live in the mini stream and are always copied.
        TCompoundFile File;
        File.OpenMemory(Base.Bytes);
        std::vector<uint8_t> Copy;
        EXPECT_FALSE(File.LocateStream("\x05SummaryInformation", Copy).InPlace);
        EXPECT_EQ(Copy, Entries[2].Data);
        // An unknown name gives the same message as from ReadStream.
        EXPECT_EQ(ErrorOf([&] { File.LocateStream("Book", Copy); }), "Stream \"Book\" not found");
    }
}
