#include "PascalText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {
bool IsControl(unsigned char C)
{
    return C < 32 || C == 127;
}

bool IsIdentifierChar(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// Reserved words of the language in the compiler's object mode, the units the
// unit uses (and those every unit uses implicitly), and the identifiers the
// generated code names outside a with statement: a unit of one of these
// names hides or clashes with them. Lower case, sorted.
constexpr std::array<std::string_view, 77> ReservedNames = {
    "and", "array", "as", "asm", "begin", "bitpacked", "case", "cellformats", "class", "classes", "const",
    "constructor", "destructor", "dispinterface", "div", "do", "downto", "else", "end", "except", "exports",
    "false", "file", "finalization", "finally", "for", "function", "goto", "if", "implementation", "in",
    "inherited", "initialization", "interface", "is", "label", "library", "mod", "nil", "not", "object",
    "objpas", "of", "operator", "or", "packed", "procedure", "program", "property", "raise", "record", "repeat",
    "resourcestring", "set", "shl", "shr", "string", "strtofloat", "system", "sysutils", "tabulon",
    "tabulonrecs", "then", "threadvar", "to", "true", "try", "ttabulon", "type", "unit", "until", "uses", "var",
    "while", "with", "xlsfonts", "xor",
};
static_assert(std::is_sorted(ReservedNames.begin(), ReservedNames.end()));

bool IsReservedName(std::string_view Name)
{
    std::string Lower(Name);
    for (char& C : Lower)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return std::binary_search(ReservedNames.begin(), ReservedNames.end(), std::string_view(Lower));
}
} // namespace

std::string PascalString(std::string_view Text)
{
    std::string Result;
    AppendPascalString(Result, Text);
    return Result;
}

void AppendPascalString(std::string& Result, std::string_view Text)
{
    if (Text.empty()) {
        Result += "''";
        return;
    }
    // Most texts need neither doubled apostrophes nor #nn parts.
    const auto Plain = [](unsigned char C) { return C >= 32 && C != 127 && C != '\''; };
    if (std::all_of(Text.begin(), Text.end(), [&](char C) { return Plain(static_cast<unsigned char>(C)); })) {
        const size_t At = Result.size();
        Result.resize(At + Text.size() + 2);
        char* P = Result.data() + At;
        *P = '\'';
        std::memcpy(P + 1, Text.data(), Text.size());
        P[Text.size() + 1] = '\'';
        return;
    }
    Result.reserve(Result.size() + Text.size() + 2);
    bool InQuotes = false;
    bool First = true;
    for (const char Ch : Text) {
        const auto C = static_cast<unsigned char>(Ch);
        if (IsControl(C)) {
            if (InQuotes) {
                Result += '\'';
                InQuotes = false;
            }
            if (!First)
                Result += " + ";
            Result += '#';
            char Digits[4];
            Result.append(Digits, std::to_chars(Digits, Digits + sizeof Digits, C).ptr);
        } else {
            if (!InQuotes) {
                if (!First)
                    Result += " + ";
                Result += '\'';
                InQuotes = true;
            }
            if (Ch == '\'')
                Result += "''";
            else
                Result += Ch;
        }
        First = false;
    }
    if (InQuotes)
        Result += '\'';
}

std::string UnitNameFromPath(std::string_view Path)
{
    const size_t Delim = Path.find_last_of("/\\:");
    std::string_view Name = Delim == std::string_view::npos ? Path : Path.substr(Delim + 1);
    const size_t Dot = Name.find('.');
    if (Dot != std::string_view::npos)
        Name = Name.substr(0, Dot);
    return std::string(Name);
}

std::string PascalUnitName(std::string_view Name)
{
    if (Name.empty())
        return "ExcelFile";
    std::string Result;
    bool InRun = false;
    for (const char C : Name) {
        if (IsIdentifierChar(C)) {
            Result += C;
            InRun = false;
        } else if (!InRun) {
            Result += '_';
            InRun = true;
        }
    }
    if (Result[0] >= '0' && Result[0] <= '9')
        Result.insert(Result.begin(), '_');
    if (IsReservedName(Result))
        Result += '_';
    return Result;
}
