#pragma once
// Runs the command line in the test's process, as the command-line tests do.

#include "CommandLine.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// The command line with Args, Input as its standard input; standard error
// is no terminal.
inline TRun Tabulon(const std::vector<std::string>& Args, const std::string& Input = "")
{
    std::istringstream In(Input);
    std::ostringstream Out, Err;
    const int Status = RunCommandLine(Args, TConsole{In, Out, Err, false});
    return {Status, Out.str(), Err.str()};
}

inline std::string ReadAll(const std::filesystem::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}
