// --password and --password-file, and what the command line says when a
// workbook needs a password it was not given.
#include "CommandLine.h"
#include "biff/EncryptBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct TResult {
    int Status;
    std::string Out, Err;
};

TResult RunTool(const std::vector<std::string>& Args)
{
    std::ostringstream Out, Err;
    const int Status = RunCommandLine(Args, Out, Err);
    return {Status, Out.str(), Err.str()};
}

TEST(CommandLine, PasswordOpensAnEncryptedWorkbook)
{
    TTempFile Book(XorEncryptedBook("s3cret"));
    TTempFile Line(TBytes{'s', '3', 'c', 'r', 'e', 't', '\r', '\n', 'x'}, ".txt");
    TTempFile Wrong(TBytes{'n', 'o', '\n'}, ".txt");
    const std::string Protected =
        "tabulon: cannot read \"" + Book.Path() + "\": Error on reading record # 1: File is password protected; ";
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    } Cases[] = {
        {{"--password", "s3cret"}, 0, ""},
        {{"--password-file", Line.Path()}, 0, ""},
        {{}, 1, Protected + "give the password with --password\n"},
        {{"--password", "wrong"}, 1, Protected + "the password given does not open it\n"},
        {{"--password-file", Wrong.Path()}, 1, Protected + "the password given does not open it\n"},
        {{"--password-file", Book.Path() + ".missing"}, 1,
         "tabulon: cannot read the password file \"" + Book.Path() + ".missing\": no such file\n"},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Args = {"--dump-cells", Book.Path()};
        Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
        SCOPED_TRACE(Args.back());
        const TResult R = RunTool(Args);
        EXPECT_EQ(R.Status, Case.Status);
        EXPECT_EQ(R.Err, Case.Err);
        if (Case.Status == 0) {
            EXPECT_EQ(R.Out.substr(0, 16), "0\t0\t0\tString\talp");
        }
    }
    EXPECT_EQ(RunTool({Book.Path(), "--password", "a", "--password-file", Line.Path()}).Status, 2);
}

} // namespace
