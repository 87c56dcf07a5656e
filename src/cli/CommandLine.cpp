#include "CommandLine.h"

#include "OutputFile.h"
#include "codegen/CellDump.h"
#include "codegen/LineSink.h"
#include "codegen/ModelDump.h"
#include "codegen/PascalText.h"
#include "codegen/SheetFeed.h"
#include "codegen/UnitGenerator.h"
#include "model/Tabulon.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct TCliOptions {
    std::vector<std::string> Books;
    std::string Output;
    std::string OutDir;
    std::string Unit;
    bool NoFormatting = false;
    bool NoValues = false;
    bool NoMerged = false;
    bool NoColumns = false;
    bool NoRows = false;
    bool DumpCells = false;
    bool DumpModel = false;
    std::string PicturesDir;
    int Codepage = 0;
    std::string Password;
    std::string PasswordFile;
    bool Progress = false;
    bool Quiet = false;
};

// Every option of the command line. A new option is a field above, a line
// here, and its use where it acts: PrepareRead for how a workbook is read,
// UnitOptions for the unit, or a command of its own in WriteOutput.
void AddOptions(CLI::App& App, TCliOptions& Opt)
{
    App.add_option("BOOK", Opt.Books, "The workbooks to read (.xls); - reads one from standard input")->required();
    auto* OutputOpt = App.add_option("-o,--output", Opt.Output,
                                     "Write to this file (default: standard output; - is standard output)");
    App.add_option("-d,--directory", Opt.OutDir,
                   "Write one file per workbook into this folder (made when missing), named after the unit")
        ->excludes(OutputOpt);
    App.add_option("--unit", Opt.Unit,
                   "Unit name (default: the output file's name up to its first full stop, else ExcelFile)");
    App.add_flag("--no-formatting", Opt.NoFormatting, "Leave out fonts, formats and cell format indexes");
    App.add_flag("--no-values", Opt.NoValues, "Leave out cell values");
    App.add_flag("--no-merged", Opt.NoMerged, "Leave out merged cells");
    App.add_flag("--no-columns", Opt.NoColumns, "Leave out column widths");
    App.add_flag("--no-rows", Opt.NoRows, "Leave out row heights");
    auto* DumpCellsFlag = App.add_flag(
        "--dump-cells", Opt.DumpCells,
        "Write every stored cell as a tab-separated line (sheet, row, column, kind, value, formula) instead of the unit");
    auto* DumpModelFlag = App.add_flag("--dump-model", Opt.DumpModel,
                 "Write everything the workbook model holds except cell values, as one JSON document, instead of "
                 "the unit")
        ->excludes(DumpCellsFlag);
    App.add_option("--pictures", Opt.PicturesDir,
                   "Write the workbook's pictures into this folder (made when missing), each named by its number "
                   "with the extension of its type, instead of the unit")
        ->excludes(OutputOpt)
        ->excludes(DumpCellsFlag)
        ->excludes(DumpModelFlag);
    App.add_option("--codepage", Opt.Codepage, "Decode 8-bit text with this code page, whatever the file says")
        ->check(CLI::Range(1, 65535));
    auto* PasswordOpt = App.add_option("--password", Opt.Password,
                                       "The password of an encrypted workbook (the default password of read-only "
                                       "protection is always tried first)");
    App.add_option("--password-file", Opt.PasswordFile,
                   "Take the password from the first line of this file, so that it need not stand in the process "
                   "list")
        ->excludes(PasswordOpt);
    auto* ProgressFlag =
        App.add_flag("--progress", Opt.Progress, "Show reading progress on stderr also when it is not a terminal");
    App.add_flag("--quiet", Opt.Quiet, "Show no reading progress and no notes, only errors")->excludes(ProgressFlag);
    App.set_version_flag("--version", std::string("tabulon ") + TABULON_VERSION);
}

// Checks that need more than one option; throws CLI::ValidationError.
void CheckOptions(const TCliOptions& Opt)
{
    if (Opt.Books.size() > 1 && !Opt.PicturesDir.empty())
        throw CLI::ValidationError("--pictures", "takes the pictures of one workbook");
    if (!Opt.PicturesDir.empty() && !Opt.OutDir.empty())
        throw CLI::ValidationError("--pictures", "names the folder the pictures go to; -d is not needed");
    if (Opt.Books.size() > 1 && Opt.OutDir.empty())
        throw CLI::ValidationError("BOOK", "several workbooks need -d OUTDIR (one file per workbook)");
    if (Opt.Books.size() > 1 && !Opt.Unit.empty())
        throw CLI::ValidationError("--unit", "names one unit; with several workbooks each unit is named after its "
                                             "workbook");
}

// What a workbook becomes.
enum class TCommand { Unit, DumpCells, DumpModel, Pictures };

TCommand CommandOf(const TCliOptions& Opt)
{
    if (!Opt.PicturesDir.empty())
        return TCommand::Pictures;
    return Opt.DumpCells ? TCommand::DumpCells : Opt.DumpModel ? TCommand::DumpModel : TCommand::Unit;
}

// Lines to a stream, each ended by CR LF as "Save file" writes them, so a
// large unit is never held in memory whole. Lines are gathered into blocks
// of 256 KB: one stream call per line costs more than the line itself.
class TStreamSink : public TLineSink {
public:
    explicit TStreamSink(std::ostream& Out) : FOut(Out), FBlock(std::make_unique<char[]>(BlockSize)) {}
    void AddLine(std::string_view Line) override
    {
        if (Line.size() + 2 > BlockSize - FUsed) {
            Flush();
            if (Line.size() + 2 > BlockSize) {
                FOut.write(Line.data(), static_cast<std::streamsize>(Line.size()));
                FOut.write("\r\n", 2);
                return;
            }
        }
        char* P = FBlock.get() + FUsed;
        std::memcpy(P, Line.data(), Line.size());
        P[Line.size()] = '\r';
        P[Line.size() + 1] = '\n';
        FUsed += Line.size() + 2;
    }
    void AddLines(std::string_view Lines) override
    {
        if (Lines.size() > BlockSize - FUsed) {
            Flush();
            if (Lines.size() > BlockSize) {
                FOut.write(Lines.data(), static_cast<std::streamsize>(Lines.size()));
                return;
            }
        }
        std::memcpy(FBlock.get() + FUsed, Lines.data(), Lines.size());
        FUsed += Lines.size();
    }
    // Writes what is gathered; due after the last line.
    void Flush()
    {
        FOut.write(FBlock.get(), static_cast<std::streamsize>(FUsed));
        FUsed = 0;
    }

private:
    static constexpr size_t BlockSize = size_t(1) << 18;
    std::ostream& FOut;
    std::unique_ptr<char[]> FBlock;
    size_t FUsed = 0;
};

// A message on one line: the reader's line breaks (CR, LF or CR LF) become ": ".
std::string OneLine(std::string_view Message)
{
    std::string Result;
    for (size_t I = 0; I < Message.size(); ++I) {
        const char C = Message[I];
        if (C == '\r' || C == '\n') {
            if (C == '\r' && I + 1 < Message.size() && Message[I + 1] == '\n')
                ++I;
            Result += ": ";
        } else {
            Result += C;
        }
    }
    return Result;
}

std::string Quoted(const std::string& Path)
{
    return "\"" + Path + "\"";
}

// The thread that writes a workbook's output while the workbook is read
// (see SheetFeed.h). Its failures are kept for the caller to tell.
class TEarlyWriter {
public:
    explicit TEarlyWriter(TSheetFeed& Feed) : FFeed(Feed) {}
    ~TEarlyWriter() { End(false); }
    TEarlyWriter(const TEarlyWriter&) = delete;
    TEarlyWriter& operator=(const TEarlyWriter&) = delete;

    // Runs Write on the thread; without a thread to be had, nothing is
    // started and the output is written after the read.
    template <typename TWrite> void Start(TWrite&& Write)
    {
        try {
            FThread = std::thread([this, Write] {
                try {
                    Write();
                } catch (const TReadStopped&) {
                    // The feed's Stopped() tells why.
                } catch (...) {
                    FFailure = std::current_exception();
                }
                FFeed.WriterEnded();
            });
        } catch (const std::system_error&) {
        }
    }
    bool Started() const { return FStarted || FThread.joinable(); }
    // The read has ended (Ok: it succeeded); waits for the writer.
    void End(bool Ok)
    {
        if (!FThread.joinable())
            return;
        FStarted = true;
        FFeed.ReadEnded(Ok);
        FThread.join();
    }
    // Throws what ended the writer, if anything did.
    void Rethrow() const
    {
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

private:
    TSheetFeed& FFeed;
    std::thread FThread;
    bool FStarted = false;
    std::exception_ptr FFailure;
};

// One run of the command line over its workbooks.
class TRun {
public:
    TRun(const TCliOptions& Opt, const TConsole& Console) : FOpt(Opt), FConsole(Console) {}

    int Execute()
    {
        FPassword = FOpt.Password;
        if (!FOpt.PasswordFile.empty() && !ReadPasswordFile())
            return 1;
        if (!FOpt.OutDir.empty()) {
            std::error_code Ec;
            fs::create_directories(FOpt.OutDir, Ec);
            if (Ec) {
                Fail("cannot make the folder " + Quoted(FOpt.OutDir) + ": " + Ec.message());
                return 1;
            }
        }
        for (const std::string& Book : FOpt.Books)
            Convert(Book);
        return FFailed ? 1 : 0;
    }

private:
    static bool IsStdin(const std::string& Book) { return Book == "-"; }
    std::string BookName(const std::string& Book) const
    {
        return IsStdin(Book) ? "standard input" : Quoted(Book);
    }
    static std::string OutputName(const std::string& Path)
    {
        return Path.empty() || Path == "-" ? "standard output" : Quoted(Path);
    }

    // The first line of the password file, without its line end.
    bool ReadPasswordFile()
    {
        std::ifstream In(FOpt.PasswordFile, std::ios::binary);
        if (!In || fs::is_directory(FOpt.PasswordFile)) {
            Fail("cannot read the password file " + Quoted(FOpt.PasswordFile) + ": " +
                 (fs::exists(FOpt.PasswordFile) ? "it cannot be opened" : "no such file"));
            return false;
        }
        std::getline(In, FPassword);
        if (!FPassword.empty() && FPassword.back() == '\r')
            FPassword.pop_back();
        return true;
    }

    void Fail(const std::string& Message)
    {
        EndProgressLine();
        FConsole.Err << "tabulon: " << Message << "\n";
        FFailed = true;
    }
    void Note(const std::string& Message)
    {
        if (!FOpt.Quiet)
            FConsole.Err << "tabulon: " << Message << "\n";
    }

    // The unit's name as the options give it, before it is made an identifier.
    std::string GivenUnitName(const std::string& Book) const
    {
        if (!FOpt.Unit.empty())
            return FOpt.Unit;
        if (!FOpt.OutDir.empty())
            return IsStdin(Book) ? "ExcelFile" : fs::path(Book).stem().string();
        if (!FOpt.Output.empty() && FOpt.Output != "-")
            return UnitNameFromPath(FOpt.Output);
        return "ExcelFile";
    }

    // Where the output of Book goes: a file path, or "" for standard output.
    std::string TargetOf(const std::string& Book) const
    {
        if (FOpt.OutDir.empty())
            return FOpt.Output == "-" ? std::string() : FOpt.Output;
        std::string Name;
        switch (CommandOf(FOpt)) {
        case TCommand::Unit: Name = PascalUnitName(GivenUnitName(Book)) + ".pas"; break;
        case TCommand::DumpCells: Name = GivenUnitName(Book) + ".tsv"; break;
        case TCommand::DumpModel: Name = GivenUnitName(Book) + ".json"; break;
        case TCommand::Pictures: break;
        }
        return (fs::path(FOpt.OutDir) / Name).string();
    }

    TUnitOptions UnitOptions(const std::string& Book) const
    {
        TUnitOptions Unit;
        Unit.Formatting = !FOpt.NoFormatting;
        Unit.Values = !FOpt.NoValues;
        Unit.Merged = !FOpt.NoMerged;
        Unit.Columns = !FOpt.NoColumns;
        Unit.Rows = !FOpt.NoRows;
        // Already an identifier, so nothing of it is cut as a path.
        Unit.PasFile = PascalUnitName(GivenUnitName(Book));
        return Unit;
    }

    // What to do about a workbook no password given opened.
    std::string PasswordHint(const TTabulon& XLS) const
    {
        if (!XLS.PasswordRequired)
            return "";
        return FPassword.empty() ? "; give the password with --password" : "; the password given does not open it";
    }

    // How every workbook is read: the options that change reading act here.
    void PrepareRead(TTabulon& XLS, const std::string& Book)
    {
        XLS.LoadDesignTimeValues();
        XLS.Clear();
        XLS.ClearSheets();
        XLS.Filename = Book;
        XLS.SetCodepageOverride(static_cast<uint16_t>(FOpt.Codepage));
        XLS.Password = FPassword;
        // Pictures are written from memory; no temporary file is needed.
        if (CommandOf(FOpt) == TCommand::Pictures)
            XLS.PictureOptions |= SetOf(poInMemory);
        if (FOpt.Progress || (FConsole.ErrIsTerminal && !FOpt.Quiet)) {
            const std::string Name = IsStdin(Book) ? "standard input" : Book;
            XLS.OnProgress = [this, Name, Last = -1](int Value) mutable {
                if (Value == Last)
                    return;
                Last = Value;
                FProgressLine = "Reading " + Name + ": " + std::to_string(Value) + "%";
                FConsole.Err << "\r" << FProgressLine << std::flush;
            };
        }
    }

    // Ends the progress line before anything else is written to Err: on a
    // terminal it is erased, elsewhere (a log) it is kept and ended.
    void EndProgressLine()
    {
        if (FProgressLine.empty())
            return;
        if (FConsole.ErrIsTerminal)
            FConsole.Err << "\r" << std::string(FProgressLine.size(), ' ') << "\r" << std::flush;
        else
            FConsole.Err << "\n";
        FProgressLine.clear();
    }

    void Read(TTabulon& XLS, const std::string& Book)
    {
        if (!IsStdin(Book)) {
            XLS.Read();
            return;
        }
        std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(FConsole.In)), std::istreambuf_iterator<char>());
        XLS.ReadBytes(std::move(Bytes));
    }

    // Whether the output of a workbook may be written while the workbook is
    // read: only where a read that fails leaves no trace of it. A regular
    // file is written through a temporary file, which then goes, and the
    // null device keeps nothing; standard output, pipes and other devices
    // get their text only after a read that succeeded.
    bool WritesWhileReading(const std::string& Target) const
    {
        const TCommand Command = CommandOf(FOpt);
        if ((Command != TCommand::Unit && Command != TCommand::DumpCells) || Target.empty() || Target == "-")
            return false;
        struct stat Info {};
        if (::stat(Target.c_str(), &Info) != 0)
            return errno == ENOENT;
        if (S_ISREG(Info.st_mode))
            return true;
        struct stat Null {};
        return S_ISCHR(Info.st_mode) && ::stat("/dev/null", &Null) == 0 && Info.st_rdev == Null.st_rdev;
    }

    // Writes what the command makes of the workbook to Stream; with a feed,
    // while the workbook is read.
    void WriteOutput(TTabulon& XLS, const std::string& Book, std::ostream& Stream, TSheetFeed* Feed = nullptr)
    {
        switch (CommandOf(FOpt)) {
        case TCommand::Unit: {
            TStreamSink Sink(Stream);
            GenerateUnit(XLS, UnitOptions(Book), Sink, Feed);
            Sink.Flush();
            break;
        }
        case TCommand::DumpCells: DumpCells(XLS, Stream, Feed); break;
        case TCommand::DumpModel: WriteModelDump(XLS, Stream); break;
        case TCommand::Pictures: break;
        }
    }

    // Every picture of the workbook as a file of its own in the pictures
    // folder: its number (the one sheet pictures link by) and the extension
    // of its type. Each failure is told and the others are still written.
    void WritePictures(const TTabulon& XLS, const std::string& Book)
    {
        const std::string& Dir = FOpt.PicturesDir;
        std::error_code Ec;
        fs::create_directories(Dir, Ec);
        if (Ec)
            return Fail("cannot make the folder " + Quoted(Dir) + ": " + Ec.message());
        int Written = 0;
        for (const auto& Picture : XLS.Pictures) {
            const std::string Target = (fs::path(Dir) / (std::to_string(Picture->PictureId) + "." +
                                                         PictureTypeExtension(Picture->PictureType)))
                                           .string();
            try {
                const std::vector<uint8_t> Bytes = Picture->ReadBytes();
                if (Bytes.empty()) {
                    Fail("picture " + std::to_string(Picture->PictureId) + " of " + BookName(Book) +
                         " holds no data that can be written (a damaged metafile)");
                    continue;
                }
                TOutputFile File(Target, FConsole.Out);
                File.Stream().write(reinterpret_cast<const char*>(Bytes.data()),
                                    static_cast<std::streamsize>(Bytes.size()));
                File.Commit();
                ++Written;
            } catch (const std::exception& E) {
                Fail("cannot write " + Quoted(Target) + ": " + E.what());
            }
        }
        Note("wrote " + std::to_string(Written) + " of " + std::to_string(XLS.Pictures.Count()) + " pictures of " +
             BookName(Book) + " to " + Quoted(Dir));
    }

    void Convert(const std::string& Book)
    {
        const std::string Target = TargetOf(Book);
        if (!Target.empty()) {
            for (const std::string& Input : FOpt.Books)
                if (!IsStdin(Input) && IsSameFile(Target, Input))
                    return Fail("refusing to write over the workbook " + Quoted(Input));
            const auto Earlier = FWritten.find(Target);
            if (Earlier != FWritten.end())
                return Fail("cannot write " + Quoted(Target) + " for " + BookName(Book) + ": it already holds the " +
                            "output of " + BookName(Earlier->second));
        }

        TTabulon XLS;
        // Where it may, the output is written while the workbook is read.
        std::optional<TOutputFile> Early;
        if (WritesWhileReading(Target)) {
            try {
                Early.emplace(Target, FConsole.Out);
            } catch (const TWriteError&) {
                // Told after the read, as when nothing is written early.
            }
        }
        TSheetFeed Feed(XLS);
        TEarlyWriter Writer(Feed);
        try {
            PrepareRead(XLS, Book);
            if (Early)
                Writer.Start([&] { WriteOutput(XLS, Book, Early->Stream(), &Feed); });
            if (Writer.Started())
                XLS.ReadObserver = &Feed;
            Read(XLS, Book);
            EndProgressLine();
        } catch (const std::bad_alloc&) {
            Writer.End(false);
            return Fail("cannot read " + BookName(Book) + ": out of memory");
        } catch (const std::exception& E) {
            Writer.End(false);
            return Fail("cannot read " + BookName(Book) + ": " + OneLine(E.what()) + PasswordHint(XLS));
        }
        Writer.End(true);
        XLS.ReadObserver = nullptr;
        // Output written while reading that the read made void goes.
        if (Early && (!Writer.Started() || Feed.Stopped()))
            Early.reset();

        if (CommandOf(FOpt) == TCommand::Pictures)
            return WritePictures(XLS, Book);

        try {
            if (Early) {
                Writer.Rethrow();
                Early->Commit();
            } else {
                TOutputFile File(Target, FConsole.Out);
                WriteOutput(XLS, Book, File.Stream());
                File.Commit();
            }
        } catch (const TWriteError& E) {
            return Fail("cannot write " + OutputName(Target) + ": " + E.what());
        } catch (const std::bad_alloc&) {
            return Fail("cannot write the output of " + BookName(Book) + ": out of memory");
        } catch (const std::exception& E) {
            return Fail("cannot write the output of " + BookName(Book) + ": " + OneLine(E.what()));
        }
        if (!Target.empty())
            FWritten.emplace(Target, Book);

        if (CommandOf(FOpt) == TCommand::Unit) {
            const std::string Given = GivenUnitName(Book);
            const std::string Name = PascalUnitName(Given);
            if (Name != Given)
                Note("the unit of " + BookName(Book) + " is named " + Name + ": " + Quoted(Given) +
                     " is not a Pascal identifier");
        }
    }

    const TCliOptions& FOpt;
    const TConsole& FConsole;
    bool FFailed = false;
    std::string FPassword;
    std::string FProgressLine;
    // Files written in this run, each with its workbook.
    std::map<std::string, std::string> FWritten;
};

} // namespace

int RunCommandLine(const std::vector<std::string>& Args, const TConsole& Console)
{
    CLI::App App{"Reads legacy Excel workbooks (.xls, BIFF2 to BIFF8) and writes the source of a Pascal unit "
                 "that rebuilds each through the TTabulon component.",
                 "tabulon"};
    TCliOptions Opt;
    AddOptions(App, Opt);
    std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
    try {
        App.parse(Reversed);
        CheckOptions(Opt);
    } catch (const CLI::Success& E) {
        App.exit(E, Console.Out, Console.Err);
        return 0;
    } catch (const CLI::ParseError& E) {
        App.exit(E, Console.Out, Console.Err);
        return 2;
    }
    return TRun(Opt, Console).Execute();
}

int RunCommandLine(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err, bool ErrIsTerminal)
{
    return RunCommandLine(Args, TConsole{std::cin, Out, Err, ErrIsTerminal});
}
