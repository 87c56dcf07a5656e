// Every compound document of the shared corpus: the workbooks of every
// version and the encrypted ones must open and give their workbook stream;
// each damaged one must keep its recorded outcome, so that a change in what
// the reader accepts shows here.

#include "biff/CompoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace {

// The container's part of reading a workbook: open, then read the workbook
// stream, "Workbook" before "Book". Some writers spell the names in capitals;
// refusing those is the record stream's business, so they are read here too.
std::string Outcome(const fs::path& Path)
{
    TCompoundFile File;
    try {
        File.Open(Path.string());
        // The outer loop fixes precedence: every root element is tried against "WORKBOOK" before
        // any is tried against "BOOK", so a file holding both is judged by its Workbook stream.
        // Only the upper-cased copy is compared, while ReadStream and LocateStream get E.Name as
        // stored.
        for (const std::string Name : {"WORKBOOK", "BOOK"})
            for (const TStorageElement& E : File.RootElements()) {
                std::string Upper = E.Name;
                std::transform(Upper.begin(), Upper.end(), Upper.begin(), ::toupper);
                // An element with a matching name that is a storage is passed over, and the search
                // goes on.
                if (Upper == Name && E.Type == TStorageElementType::Stream) {
                    const std::vector<uint8_t> Read = File.ReadStream(E.Name);
                    // The stream served where it lies holds the same bytes.
                    std::vector<uint8_t> Copy;
                    // LocateStream either leaves the stream in the file's bytes and reports Offset
                    // and Size, or fills Copy. Comparing either result with ReadStream checks that
                    // the in-place path and the copying path agree.
                    const TCompoundFile::TStreamPlace Place = File.LocateStream(E.Name, Copy);
                    if (Place.InPlace) {
                        // ReleaseBytes gives up the file's bytes and empties the object, so it
                        // must come after ReadStream and LocateStream. The return just below means
                        // File is not touched again.
                        const std::vector<uint8_t> Bytes = File.ReleaseBytes();
                        Copy.assign(Bytes.begin() + Place.Offset, Bytes.begin() + Place.Offset + Place.Size);
                    }
                    return Copy == Read ? "" : "the stream in place differs from its copy";
                }
            }
        // Reached when the document opens but its root holds no stream under either name, in any
        // case of letters.
        return "no workbook stream";
    } catch (const std::exception& E) {
        // Messages from Open, ReadStream and LocateStream all end here, so each refusal becomes a
        // string like those in DamagedOutcomes rather than a failed test.
        return E.what();
    }
}

// Outcomes of the damaged compound documents: empty when the workbook stream
// reads.
const std::map<std::string, std::string> DamagedOutcomes = {
        {"calamine-gh548-incorrect-sst-unique-count.xls", ""},
        {"calamine-malformed-format.xls", ""},
        {"calamine-oom-alloc.xls", ""},
        {"calamine-oom-alloc2.xls", ""},
        {"calamine-oom-alloc3.xls", "Compound document is damaged: FAT chain of the directory leads to sector 4294967039 outside the file (270 sectors)"},
        {"calamine-ptgexp-truncated-operand.xls", ""},
        {"edr-issue-12556-corrupt.xls", "Compound document is damaged: FAT sector 0 is sector 224, outside the file (223 sectors)"},
        {"edr-issue-382-oom.xls", "Compound document is damaged: FAT chain of the directory has a cycle at sector 0"},
        {"edr-issue-392-oob.xls", ""},
        {"edr-issue-467-empty-continue-leftoverbytes.xls", ""},
        {"edr-issue-467-sst-empty-continue.xls", ""},
        {"edr-issue-477-sst-wrong-count.xls", ""},
        {"edr-issue-477-sst-zero-count.xls", ""},
        {"edr-issue-5.xls", "Compound document is damaged: FAT chain of the directory leads to sector 833 outside the file (549 sectors)"},
        {"edr-issue-624.xls", ""},
        {"libxls-xls2csv-ole-ole2-fread-327.xls", "Compound document is damaged: FAT chain of the directory leads to sector 8 outside the file (2 sectors)"},
        {"libxls-xls2csv-ole-read-msat-772.xls", "Compound document is damaged: FAT chain of stream \"Workbook\" runs into sector 0, which belongs to the FAT"},
        {"libxls-xls2csv-ole-read-msat-body-637.xls", ""},
        {"libxls-xls2csv-ole-read-msat-body-687.xls", "Compound document is damaged: FAT chain of the directory runs into sector 0, which belongs to the FAT"},
        {"phpss-bug1592.xls", ""},
        {"phpss-cf-basic-comparisons.xls", ""},
        {"phpss-oleloop.xls", "Compound document is damaged: FAT chain of the directory runs into sector 0, which belongs to the FAT"},
        {"phpss-pr-4687-excel-badendian.xls", ""},
        {"poi-42464-expptg-bad.xls", ""},
        {"poi-45290.xls", ""},
        {"poi-57456.xls", ""},
        {"poi-61300-bin.xls", ""},
        {"poi-fuzz-00934400.xls", "Compound document is damaged: stream \"Workbook\" declares 17379 bytes, but the file ends after 1811 of them"},
        {"poi-fuzz-01201152.xls", "Compound document is damaged: stream \"Workbook\" declares 2976521 bytes, but the file ends after 1646 of them"},
        {"poi-fuzz-15719168.xls", ""},
        {"poi-fuzz-16615680.xls", "Compound document is damaged: directory entry 1 links to entry 33 outside the directory (32 entries)"},
        {"poi-fuzz-40824832.xls", "Compound document is damaged: unsupported mini sector size 2^19265 (expected 64 bytes)"},
        {"poi-fuzz-40867072.xls", "Compound document is damaged: stream \"Workbook\" declares 17379 bytes, but the file ends after 246 of them"},
        {"poi-fuzz-42919168.xls", "Compound document is damaged: stream \"Workbook\" declares 27401 bytes, but the file ends after 12440 of them"},
        {"poi-fuzz-60816896.xls", ""},
        {"poi-fuzz-81830400.xls", ""},
        {"poi-fuzz-85448960.xls", "Compound document is damaged: stream \"Workbook\" declares 14042 bytes, but the file ends after 429 of them"},
        {"poi-fuzz.xls", ""},
        {"sheetjs-phpexcel-bad-cfb-dir.xls", ""},
        {"sheetjs-pyexcelerator-p-0508-0000507647-3280-5298.xls", ""},
        {"xlrd-corrupted-error.xls", ""},
};

} // namespace

// Walks the corpus recursively and keeps the files that IsCompoundFile accepts. Files under the
// top folder "damaged" are compared against DamagedOutcomes, and every other file against the
// empty string.
TEST(CompoundFileCorpus, EveryCompoundDocumentKeepsItsOutcome)
{
    // TABULON_CORPUS_DIR comes from the build; without that directory the test is skipped rather
    // than failed.
    const fs::path Corpus(TABULON_CORPUS_DIR);
    if (!fs::is_directory(Corpus))
        GTEST_SKIP() << "corpus not found at " << Corpus;
    int Read = 0, Refused = 0, Damaged = 0;
    for (const auto& Entry : fs::recursive_directory_iterator(Corpus)) {
        // A file that no longer passes IsCompoundFile is skipped silently; if it is a damaged one,
        // the count check at the end shows it.
        if (!Entry.is_regular_file() || !TCompoundFile::IsCompoundFile(Entry.path().string()))
            continue;
        // The first component of the relative path is the top folder. For damaged/x.xls it is
        // "damaged", and for a file lying directly in the corpus it is the file name itself, which
        // goes to the else branch.
        const std::string Folder = fs::relative(Entry.path(), Corpus).begin()->string();
        const std::string Name = Entry.path().filename().string();
        SCOPED_TRACE(Folder + "/" + Name);
        const std::string Got = Outcome(Entry.path());
        (Got.empty() ? Read : Refused)++;
        if (Folder == "damaged") {
            ++Damaged;
            const auto Expected = DamagedOutcomes.find(Name);
            // ASSERT_NE ends the whole test at the first damaged file without a record, so a file
            // added to that folder needs its outcome added to the map.
            ASSERT_NE(Expected, DamagedOutcomes.end()) << "no recorded outcome";
            EXPECT_EQ(Got, Expected->second);
        } else {
            EXPECT_EQ(Got, "");
        }
    }
    // Every damaged file met must have a record, so a Damaged count short of the map's size means
    // a recorded file is gone or is no longer recognized as compound.
    EXPECT_EQ(Damaged, static_cast<int>(DamagedOutcomes.size()));
    // The totals are printed for the log only; nothing asserts them.
    std::cout << "compound documents: " << Read << " read, " << Refused << " refused\n";
}
