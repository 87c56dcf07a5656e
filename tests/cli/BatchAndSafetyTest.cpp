// What the command line does with its files: it never writes over an input,
// says why a write failed and for which file, reads "-" from standard input,
// and converts several workbooks into a folder, going on past a failed one.

#include "CliRun.h"
#include "biff/BiffBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// TABULON_EXAMPLES_DIR is a macro giving the folder of example workbooks.
const std::string Sample = TABULON_EXAMPLES_DIR "/sample.xls";

// A fresh folder in the temporary directory, removed with the object.
struct TTempDir {
    // The process id in the name keeps concurrent test processes apart. Anything left from an
    // earlier run is removed before the folder is made.
    TTempDir() : Path(fs::temp_directory_path() / ("tabulon-cli-" + std::to_string(::getpid())))
    {
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TTempDir() { fs::remove_all(Path); }
    // Joins Name onto the folder and returns a plain string, the form the arguments need.
    std::string operator/(const std::string& Name) const { return (Path / Name).string(); }
    fs::path Path;
};

TEST(CommandLine, NeverWritesOverAnInput)
{
    TTempDir Dir;
    const std::string Copy = Dir / "copy.xls";
    fs::copy_file(Sample, Copy);
    const std::string Before = ReadAll(Copy);
    fs::create_symlink(Copy, Dir / "link.xls");

    // The same file is given under three spellings: plain, with a ./ step, and through a symlink.
    // All three are refused, so the check cannot rest on the spelling, and the message names the
    // input rather than the target given.
    for (const std::string& Target : {Copy, Dir / "./copy.xls", Dir / "link.xls"}) {
        const TRun Run = Tabulon({Copy, "-o", Target});
        EXPECT_EQ(Run.Status, 1) << Target;
        EXPECT_EQ(Run.Err, "tabulon: refusing to write over the workbook \"" + Copy + "\"\n") << Target;
    }
    // Nor over another workbook of the same call.
    fs::copy_file(Sample, Dir / "Sample.pas");
    // In a batch into Dir, the unit of Sample.pas would be Dir/Sample.pas, which is itself one of
    // the inputs.
    const TRun Batch = Tabulon({Copy, Dir / "Sample.pas", "-d", Dir.Path.string()});
    EXPECT_EQ(Batch.Status, 1);
    EXPECT_NE(Batch.Err.find("tabulon: refusing to write over the workbook \"" + Dir / "Sample.pas" + "\"\n"),
              std::string::npos)
        << Batch.Err;
    // This is checked last, after every refused run.
    EXPECT_EQ(ReadAll(Copy), Before);
}

TEST(CommandLine, FailuresNameTheFileAndTheSystemsReason)
{
    TTempDir Dir;
    // The cases are a missing output folder, an output that is a directory, a missing input whose
    // message wraps the reader's own, and an empty standard input.
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{Sample, "-o", Dir / "missing/Unit.pas"},
         "tabulon: cannot write \"" + Dir / "missing/Unit.pas" + "\": No such file or directory\n"},
        {{Sample, "-o", Dir.Path.string()}, "tabulon: cannot write \"" + Dir.Path.string() + "\": Is a directory\n"},
        {{"/nonexistent/book.xls"},
         "tabulon: cannot read \"/nonexistent/book.xls\": Cannot open file \"/nonexistent/book.xls\": No such file "
         "or directory\n"},
        {{"-"}, "tabulon: cannot read standard input: BOF is missing in file (the file is empty)\n"},
    };
    for (const auto& [Args, Message] : Cases) {
        const TRun Run = Tabulon(Args);
        EXPECT_EQ(Run.Status, 1) << Args[0];
        EXPECT_EQ(Run.Err, Message);
        // A failed run writes nothing to standard output.
        EXPECT_EQ(Run.Out, "");
    }
    // Nothing is left behind in the folder, neither the unit nor a temporary file.
    EXPECT_TRUE(fs::is_empty(Dir.Path));

    // An existing unit survives a failed run whole.
    const std::string Unit = Dir / "Unit.pas";
    std::ofstream(Unit) << "old";
    // The run fails on reading while an existing unit is its target.
    EXPECT_EQ(Tabulon({"/nonexistent/book.xls", "-o", Unit}).Status, 1);
    EXPECT_EQ(ReadAll(Unit), "old");
}

TEST(CommandLine, DashReadsTheWorkbookFromStandardInput)
{
    const TRun FromFile = Tabulon({Sample});
    const TRun FromStdin = Tabulon({"-"}, ReadAll(Sample));
    ASSERT_EQ(FromStdin.Status, 0) << FromStdin.Err;
    EXPECT_EQ(FromStdin.Out, FromFile.Out);
    EXPECT_EQ(Tabulon({"--dump-cells", "-"}, ReadAll(Sample)).Out, Tabulon({"--dump-cells", Sample}).Out);
}

TEST(CommandLine, SeveralWorkbooksIntoAFolderGoOnPastAFailedOne)
{
    TTempDir Dir;
    fs::create_directories(Dir.Path / "in");
    // Bad sits between the two good workbooks to show that conversion goes on after a failure.
    const std::string A = Dir / "in/Sales Report.xls", B = Dir / "in/2024-q1.xls", Bad = Dir / "in/bad.xls";
    fs::copy_file(Sample, A);
    fs::copy_file(Sample, B);
    std::ofstream(Bad) << "not a workbook";
    const std::string Out = Dir / "out";

    const TRun Run = Tabulon({A, Bad, B, "-d", Out});
    // Status 1 reports the one failure even though both good units are written. Each renamed unit
    // gets a note on standard error.
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, "tabulon: the unit of \"" + A + "\" is named Sales_Report: \"Sales Report\" is not a Pascal "
                       "identifier\n"
                       "tabulon: cannot read \"" + Bad + "\": BOF is missing in file (the file looks like plain "
                       "text)\n"
                       "tabulon: the unit of \"" + B + "\" is named _2024_q1: \"2024-q1\" is not a Pascal "
                       "identifier\n");
    // Each unit is the one a single call writes, under the name it carries.
    EXPECT_EQ(ReadAll(Out + "/Sales_Report.pas"), Tabulon({Sample, "--unit", "Sales_Report"}).Out);
    // Only the first line of the second unit is checked.
    EXPECT_EQ(ReadAll(Out + "/_2024_q1.pas").rfind("unit _2024_q1;\r\n", 0), 0u);
    EXPECT_FALSE(fs::exists(Out + "/bad.pas"));

    // --quiet drops the rename notes.
    EXPECT_EQ(Tabulon({A, B, "-d", Out, "--quiet"}).Err, "");
    EXPECT_EQ(Tabulon({A, B, "-d", Out, "--dump-model"}).Status, 0);
    // The model dump is named after the input, 2024-q1, not after the unit.
    EXPECT_TRUE(fs::exists(Out + "/2024-q1.json"));

    // Two workbooks whose units would share a file: the second is refused.
    fs::copy_file(Sample, Dir / "in/Sales-Report.xls");
    // Sales-Report also maps to Sales_Report, the file already written for A in this same call.
    const TRun Clash = Tabulon({A, Dir / "in/Sales-Report.xls", "-d", Out, "--quiet"});
    EXPECT_EQ(Clash.Status, 1);
    EXPECT_EQ(Clash.Err, "tabulon: cannot write \"" + Out + "/Sales_Report.pas\" for \"" + Dir /
                             "in/Sales-Report.xls" + "\": it already holds the output of \"" + A + "\"\n");
}

TEST(CommandLine, UsageErrors)
{
    // Each of these is a usage error and must exit with status 2.
    const std::vector<std::string> Cases[] = {
        {"a.xls", "b.xls"},                          // several workbooks need a folder
        {"a.xls", "b.xls", "-d", "x", "--unit", "U"}, // one unit name for several units
        {"a.xls", "-o", "a.pas", "-d", "x"},         // one file or a folder
        {"a.xls", "--dump-cells", "--dump-model"},
        {"a.xls", "--quiet", "--progress"},
    };
    for (const auto& Args : Cases) {
        const TRun Run = Tabulon(Args);
        EXPECT_EQ(Run.Status, 2) << Args.back();
        EXPECT_FALSE(Run.Err.empty());
    }
    EXPECT_NE(Tabulon({"a.xls", "b.xls"}).Err.find("several workbooks need -d OUTDIR"), std::string::npos);
}

TEST(CommandLine, UnitNameIsAlwaysAnIdentifierAndAChangeIsNoted)
{
    TTempDir Dir;
    // A space becomes _, and a leading digit gets a _ prefix with - turned into _. The name from
    // Report.v2.pas stops at the first dot, output to - takes the default ExcelFile, and a
    // reserved word gets a trailing _.
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{Sample, "--unit", "Sales Report"}, "Sales_Report"},
        {{Sample, "-o", Dir / "2024-q1.pas"}, "_2024_q1"},
        {{Sample, "-o", Dir / "Report.v2.pas"}, "Report"},
        {{Sample, "-o", "-"}, "ExcelFile"},
        {{Sample, "--unit", "begin"}, "begin_"},
    };
    for (const auto& [Args, Name] : Cases) {
        const TRun Run = Tabulon(Args);
        ASSERT_EQ(Run.Status, 0) << Run.Err;
        // Runs with -o write the file named last; the others print the unit on standard output.
        const std::string Text = Run.Out.empty() ? ReadAll(Args.back()) : Run.Out;
        EXPECT_EQ(Text.substr(0, Text.find('\r')), "unit " + Name + ";");
        // A note is expected only where the name changed; for Report and ExcelFile none is
        // expected.
        const bool Changed = Name != "Report" && Name != "ExcelFile";
        EXPECT_EQ(Run.Err.find("is named " + Name + ":") != std::string::npos, Changed) << Run.Err;
    }
}

} // namespace
