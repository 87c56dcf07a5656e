#include "EncodeFormula.h"

#include "ExcelFunc.h"
#include "FormulaTokens.h"

#include "model/Exception.h"
#include "model/Locale.h"
#include "model/TextCodec.h"

#include <charconv>
#include <cmath>
#include <cstring>

// Messages:
//   "Formula buffer owerflow"                          the tokens would not fit
//   "Missing right quote"                              a text constant without its closing quote
//   "Invalid reference: \"F\""                         the reference after "!" is no cell or area
//   "Right paranthese is missing \"F\""                a "(" without its ")"
//   "Invalid DDE reference informula"                  app|topic!'item' without "!" or apostrophes
//   "To few arguments to function: \"N\""              fewer arguments than the function takes
//   "To many arguments to function: \"N\""             more arguments than the function takes
//   "Invalid symbol \"S\" in formula \"F\""            a name followed by a character that cannot follow it
//   "Unknown function in formula: \"N\""               a function neither built in nor known to the workbook
//   "Bad Sheet Reference \"S\" in formula \"F\""       a 3-D reference without "!"
//   "Invalid Reference \"S\" in formula \"F\""         the reference part of a 3-D reference
//   "Unknown Sheet \"S\" in formula \"F\""             a sheet the workbook does not know
//   "Invalid character \"C\" in formula \"F\""         a character that starts no token
//   "Unknown Name \"N\" in function \"F\""             a name the workbook does not know
//   "Invalid number \"S\" in function \"F\""           a number that does not convert
//   "Unknown error value \"S\" in formula \"F\""       an error literal other than the seven
//   "Missing operand in formula \"F\""                 an operator or ")" where an operand belongs
//   "Unexpected \"S\" in formula \"F\""                text after a complete expression or argument
//   "Unresolved DDE reference \"S\" in formula \"F\""  a DDE item the workbook cannot take
//   "Text constant of more than 255 characters in formula \"F\""
//   "Text constant the workbook's code page cannot hold in formula \"F\""

namespace {

bool IsLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || static_cast<unsigned char>(C) >= 0x80;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

const struct {
    const char* Text;
    uint8_t Code;
} ErrorLiterals[] = {
    {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
    {"#NAME?", 0x1D}, {"#NUM!", 0x24},  {"#N/A", 0x2A},
};

// Code points of UTF-8 text; bytes that are no valid UTF-8 count as Latin-1.
std::u32string CodePoints(const std::string& Text)
{
    std::u32string Out;
    for (size_t I = 0; I < Text.size();) {
        const auto B = static_cast<unsigned char>(Text[I]);
        int Len = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
        if (Len == 0 || I + static_cast<size_t>(Len) > Text.size()) {
            Out += B;
            ++I;
            continue;
        }
        char32_t C = Len == 1 ? B : B & (0x7F >> Len);
        bool Ok = true;
        for (int K = 1; K < Len; ++K) {
            const auto N = static_cast<unsigned char>(Text[I + static_cast<size_t>(K)]);
            if ((N & 0xC0) != 0x80)
                Ok = false;
            C = (C << 6) | (N & 0x3F);
        }
        if (!Ok) {
            Out += B;
            ++I;
            continue;
        }
        Out += C;
        I += static_cast<size_t>(Len);
    }
    return Out;
}

} // namespace

TEncodeFormula::TEncodeFormula() : Separator(SystemListSeparator()) {}

void TEncodeFormula::Fail(const std::string& Message) const
{
    throw Exception(Message);
}

std::vector<uint8_t> TEncodeFormula::Encode(const std::string& Text, int Size)
{
    Formula = Text;
    Pos = 0;
    Depth = 0;
    End = Formula.size();
    Out.clear();
    BufSize = Size > 0 ? static_cast<size_t>(Size) : 0;
    NextToken();
    if (TokenKind == ekEnd)
        return {};
    Union();
    NextToken();
    if (TokenKind != ekEnd)
        Fail(StrFmt("Unexpected \"%s\" in formula \"%s\"", Formula.substr(Pos, End - Pos).c_str(), Formula.c_str()));
    return std::move(Out);
}

void TEncodeFormula::Put(std::initializer_list<uint8_t> Bytes)
{
    if (Out.size() + Bytes.size() > BufSize)
        Fail("Formula buffer owerflow");
    Out.insert(Out.end(), Bytes);
}

void TEncodeFormula::Put16(int Value)
{
    Put({static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)});
}

bool TEncodeFormula::ParseCellRef(const std::string& Text, uint16_t& Col, uint16_t& Row, bool& RowAbs,
                                  bool& ColAbs) const
{
    size_t I = 0;
    ColAbs = I < Text.size() && Text[I] == '$';
    if (ColAbs)
        ++I;
    const size_t LettersAt = I;
    while (I < Text.size() && Text[I] >= 'A' && Text[I] <= 'Z')
        ++I;
    const size_t Letters = I - LettersAt;
    if (Letters == 0 || Letters > 2)
        return false;
    int C = Text[LettersAt] - 'A';
    if (Letters == 2)
        C = (C + 1) * 26 + (Text[LettersAt + 1] - 'A');
    if (C > 255)
        return false;
    RowAbs = I < Text.size() && Text[I] == '$';
    if (RowAbs)
        ++I;
    if (I == Text.size())
        return false;
    const int MaxRow = IsBIFF8(Version) ? 65536 : 16384;
    int R = 0;
    for (; I < Text.size(); ++I) {
        if (!IsDigit(Text[I]))
            return false;
        R = R * 10 + (Text[I] - '0');
        if (R > MaxRow)
            return false;
    }
    if (R < 1)
        return false;
    Col = static_cast<uint16_t>(C);
    Row = static_cast<uint16_t>(R - 1);
    return true;
}

bool TEncodeFormula::ParseAreaRef(const std::string& Text, TRef& R) const
{
    const size_t Colon = Text.find(':');
    if (Colon == std::string::npos) {
        R.IsArea = false;
        return ParseCellRef(Text, R.Col1, R.Row1, R.RowAbs1, R.ColAbs1);
    }
    R.IsArea = true;
    const std::string First = Text.substr(0, Colon);
    const std::string Second = Text.substr(Colon + 1);
    if (ParseCellRef(Second, R.Col2, R.Row2, R.RowAbs2, R.ColAbs2) &&
        ParseCellRef(First, R.Col1, R.Row1, R.RowAbs1, R.ColAbs1))
        return true;
    // Whole columns (A:B) take every row, whole rows (1:3) every column; the
    // parts that are not written are absolute.
    uint16_t Ignored;
    bool IgnoredAbs;
    const uint16_t LastRow = IsBIFF8(Version) ? 0xFFFF : 0x3FFF;
    const auto Only = [](const std::string& Part, bool Letters) {
        if (Part.empty() || Part.back() == '$')
            return false;
        for (char C : Part)
            if (C != '$' && (Letters ? !(C >= 'A' && C <= 'Z') : !IsDigit(C)))
                return false;
        return true;
    };
    if (Only(First, true) && Only(Second, true) && ParseCellRef(First + "1", R.Col1, Ignored, IgnoredAbs, R.ColAbs1) &&
        ParseCellRef(Second + "1", R.Col2, Ignored, IgnoredAbs, R.ColAbs2)) {
        R.Row1 = 0;
        R.Row2 = LastRow;
        R.RowAbs1 = R.RowAbs2 = true;
        return true;
    }
    if (Only(First, false) && Only(Second, false) && ParseCellRef("A" + First, Ignored, R.Row1, R.RowAbs1, IgnoredAbs) &&
        ParseCellRef("A" + Second, Ignored, R.Row2, R.RowAbs2, IgnoredAbs)) {
        R.Col1 = 0;
        R.Col2 = 0xFF;
        R.ColAbs1 = R.ColAbs2 = true;
        return true;
    }
    return false;
}

// Looks at the text from Pos (blanks and control characters skipped) and
// sets TokenKind, TokenLen and, for most kinds, TokenText; consumes nothing.
void TEncodeFormula::NextToken()
{
    while (Pos < End && static_cast<unsigned char>(Formula[Pos]) <= ' ')
        ++Pos;
    TokenText.clear();
    if (Pos >= End) {
        TokenKind = ekEnd;
        TokenLen = 0;
        return;
    }
    const char C = Formula[Pos];
    const auto At = [&](size_t I) { return Pos + I < End ? Formula[Pos + I] : '\0'; };
    TokenLen = 1;
    switch (C) {
    case '+': TokenKind = ekAdd; return;
    case '-': TokenKind = ekSub; return;
    case '*': TokenKind = ekMul; return;
    case '/': TokenKind = ekDiv; return;
    case '^': TokenKind = ekPower; return;
    case '&': TokenKind = ekConcat; return;
    case '=': TokenKind = ekEQ; return;
    case '(': TokenKind = ekOpen; return;
    case ')': TokenKind = ekClose; return;
    case '%': TokenKind = ekPercent; return;
    case ',': TokenKind = ekList; return;
    case '<':
        TokenKind = At(1) == '>' ? ekNE : At(1) == '=' ? ekLE : ekLT;
        TokenLen = TokenKind == ekLT ? 1 : 2;
        return;
    case '>':
        TokenKind = At(1) == '=' ? ekGE : ekGT;
        TokenLen = TokenKind == ekGT ? 1 : 2;
        return;
    case '"': {
        // A doubled quote stands for a quote.
        size_t I = 1;
        for (;;) {
            if (Pos + I >= End)
                Fail("Missing right quote");
            if (Formula[Pos + I] == '"') {
                if (At(I + 1) == '"') {
                    I += 2;
                    continue;
                }
                break;
            }
            ++I;
        }
        TokenKind = ekString;
        TokenLen = I + 1;
        return;
    }
    case '#': {
        // "#REF!" and a reference: a 3-D reference into a deleted sheet.
        if (Formula.compare(Pos, 5, "#REF!") == 0 && Pos + 5 < End &&
            (At(5) == '$' || IsDigit(At(5)) || (At(5) >= 'A' && At(5) <= 'Z'))) {
            size_t I = 5;
            while (Pos + I < End && (IsLetter(At(I)) || IsDigit(At(I)) || At(I) == '$' || At(I) == ':'))
                ++I;
            TRef R;
            if (ParseAreaRef(Formula.substr(Pos + 5, I - 5), R)) {
                TokenKind = ekRef3d;
                TokenLen = I;
                return;
            }
        }
        for (const auto& E : ErrorLiterals) {
            const size_t N = std::strlen(E.Text);
            if (Formula.compare(Pos, N, E.Text) == 0 && Pos + N <= End) {
                TokenKind = ekError;
                TokenLen = N;
                return;
            }
        }
        size_t I = 2;
        while (Pos + I < End && (IsLetter(At(I)) || IsDigit(At(I)) || At(I) == '!' || At(I) == '/' || At(I) == '?'))
            ++I;
        TokenKind = ekError;
        TokenLen = std::min(I, End - Pos);
        return;
    }
    case '\'': {
        // A quoted sheet name (apostrophes doubled inside), "!", a reference.
        size_t I = 1;
        for (;;) {
            if (Pos + I >= End)
                Fail(StrFmt("Invalid symbol \"%s\" in formula \"%s\"", Formula.substr(Pos, End - Pos).c_str(),
                            Formula.c_str()));
            if (Formula[Pos + I] == '\'') {
                if (At(I + 1) == '\'') {
                    I += 2;
                    continue;
                }
                break;
            }
            ++I;
        }
        ++I;
        if (At(I) != '!')
            Fail(StrFmt("Invalid symbol \"%s\" in formula \"%s\"", Formula.substr(Pos, End - Pos).c_str(),
                        Formula.c_str()));
        ++I;
        if (Formula.compare(Pos + I, 5, "#REF!") == 0 && Pos + I + 5 <= End) {
            // A reference error on that sheet.
            TokenKind = ekRef3d;
            TokenLen = I + 5;
            return;
        }
        const size_t RefAt = I;
        while (Pos + I < End && (IsLetter(At(I)) || IsDigit(At(I)) || At(I) == '$' || At(I) == ':' || At(I) == '_'))
            ++I;
        TRef R;
        if (!ParseAreaRef(Formula.substr(Pos + RefAt, I - RefAt), R)) {
            if (QualifiedNameAt(RefAt, I)) {
                TokenKind = ekQualifiedName;
                TokenLen = I;
                return;
            }
            Fail("Invalid reference: \"" + Formula + "\"");
        }
        TokenKind = ekRef3d;
        TokenLen = I;
        return;
    }
    default:
        break;
    }
    if (C == '$' || C == '_' || IsLetter(C)) {
        size_t I = 1;
        while (Pos + I < End && (IsLetter(At(I)) || IsDigit(At(I)) || At(I) == '$' || At(I) == ':' || At(I) == '_' ||
                                 At(I) == '.' || At(I) == ' '))
            ++I;
        const std::string Ident = Formula.substr(Pos, I);
        TokenLen = I;
        TRef R;
        if (ParseAreaRef(Ident, R)) {
            TokenKind = R.IsArea ? ekArea : ekCell;
            return;
        }
        const char Next = At(I);
        if (Next == '(') {
            TokenKind = ekFunction;
            return;
        }
        if (Next == '!' && Formula.compare(Pos + I + 1, 5, "#REF!") == 0 && Pos + I + 6 <= End) {
            TokenKind = ekRef3d;
            TokenLen = I + 6;
            return;
        }
        if (Next == '!') {
            size_t J = I + 1;
            while (Pos + J < End && (IsLetter(At(J)) || IsDigit(At(J)) || At(J) == '$' || At(J) == ':' || At(J) == '_'))
                ++J;
            if (!ParseAreaRef(Formula.substr(Pos + I + 1, J - I - 1), R)) {
                if (QualifiedNameAt(I + 1, J)) {
                    TokenKind = ekQualifiedName;
                    TokenLen = J;
                    return;
                }
                Fail("Invalid reference: \"" + Formula + "\"");
            }
            TokenKind = ekRef3d;
            TokenLen = J;
            return;
        }
        if (Next == '|') {
            TokenKind = ekDDE;
            return;
        }
        if (Pos + I < End && !std::strchr("&)*+-/<=>^%,", Next) && Next != Separator)
            Fail(StrFmt("Invalid symbol \"%s\" in formula \"%s\"", Formula.substr(Pos, End - Pos).c_str(),
                        Formula.c_str()));
        TokenKind = ekName;
        return;
    }
    const char Dec = SystemDecimalSeparator();
    if (IsDigit(C)) {
        // Whole rows: 1:3, 1:$3.
        size_t I = 0;
        while (Pos + I < End && (IsDigit(At(I)) || At(I) == '$' || At(I) == ':'))
            ++I;
        TRef R;
        if (Formula.find(':', Pos) < Pos + I && ParseAreaRef(Formula.substr(Pos, I), R)) {
            TokenKind = ekArea;
            TokenLen = I;
            return;
        }
    }
    if (IsDigit(C) || C == Dec) {
        size_t I = 0;
        while (Pos + I < End && (IsDigit(At(I)) || At(I) == Dec))
            ++I;
        if (At(I) == 'E' || At(I) == 'e') {
            size_t J = I + 1;
            if (At(J) == '+' || At(J) == '-')
                ++J;
            if (IsDigit(At(J))) {
                while (Pos + J < End && IsDigit(At(J)))
                    ++J;
                I = J;
            }
        }
        TokenKind = ekNumber;
        TokenLen = I;
        return;
    }
    // One whole UTF-8 character for the message.
    size_t N = 1;
    while (Pos + N < End && (static_cast<unsigned char>(Formula[Pos + N]) & 0xC0) == 0x80)
        ++N;
    Fail(StrFmt("Invalid character \"%s\" in formula \"%s\"", Formula.substr(Pos, N).c_str(), Formula.c_str()));
}

// Whether the text from Pos + From is a name (a letter or "_" first, then
// letters, digits, "_" and "."), not a function; To is moved to its end.
bool TEncodeFormula::QualifiedNameAt(size_t From, size_t& To) const
{
    const auto At = [&](size_t I) { return Pos + I < End ? Formula[Pos + I] : '\0'; };
    if (!(IsLetter(At(From)) || At(From) == '_'))
        return false;
    size_t I = From + 1;
    while (Pos + I < End && (IsLetter(At(I)) || IsDigit(At(I)) || At(I) == '_' || At(I) == '.'))
        ++I;
    if (At(I) == '(' || At(I) == '!' || At(I) == ':')
        return false;
    To = I;
    return true;
}

void TEncodeFormula::Consume()
{
    TokenText = Formula.substr(Pos, TokenLen);
    Pos += TokenLen;
}

// Areas joined into a list (tList), always with a comma.
void TEncodeFormula::Union()
{
    Comparison();
    for (;;) {
        NextToken();
        if (TokenKind != ekList)
            return;
        Consume();
        Comparison();
        Put({ptgList});
    }
}

void TEncodeFormula::Comparison()
{
    Concat();
    for (;;) {
        NextToken();
        uint8_t Id;
        switch (TokenKind) {
        case ekEQ: Id = ptgEQ; break;
        case ekNE: Id = ptgNE; break;
        case ekLT: Id = ptgLT; break;
        case ekGT: Id = ptgGT; break;
        case ekLE: Id = ptgLE; break;
        case ekGE: Id = ptgGE; break;
        default: return;
        }
        Consume();
        Concat();
        Put({Id});
    }
}

void TEncodeFormula::Concat()
{
    Additive();
    for (;;) {
        NextToken();
        if (TokenKind != ekConcat)
            return;
        Consume();
        Additive();
        Put({ptgConcat});
    }
}

void TEncodeFormula::Additive()
{
    Term();
    for (;;) {
        NextToken();
        if (TokenKind != ekAdd && TokenKind != ekSub)
            return;
        const uint8_t Id = TokenKind == ekAdd ? ptgAdd : ptgSub;
        Consume();
        Term();
        Put({Id});
    }
}

void TEncodeFormula::Term()
{
    Power();
    for (;;) {
        NextToken();
        if (TokenKind != ekMul && TokenKind != ekDiv)
            return;
        const uint8_t Id = TokenKind == ekMul ? ptgMul : ptgDiv;
        Consume();
        Power();
        Put({Id});
    }
}

void TEncodeFormula::Power()
{
    Unary();
    for (;;) {
        NextToken();
        if (TokenKind != ekPower)
            return;
        Consume();
        Unary();
        Put({ptgPower});
    }
}

// Signs bind tighter than "%", as in spreadsheets: -A1% is (-A1)%.
void TEncodeFormula::Unary()
{
    std::vector<uint8_t> Signs;
    for (;;) {
        NextToken();
        if (TokenKind != ekSub && TokenKind != ekAdd)
            break;
        Signs.push_back(TokenKind == ekSub ? ptgUminus : ptgUplus);
        Consume();
    }
    Primary();
    for (auto It = Signs.rbegin(); It != Signs.rend(); ++It)
        Put({*It});
    for (;;) {
        NextToken();
        if (TokenKind != ekPercent)
            return;
        Consume();
        Put({ptgPercent});
    }
}

void TEncodeFormula::Primary()
{
    // Far deeper than a spreadsheet allows (64 levels of functions) and far
    // shallower than the parser's stack could bear.
    constexpr int MaxDepth = 256;
    struct TLevel {
        int& Depth;
        ~TLevel() { --Depth; }
    } Level{++Depth};
    if (Depth > MaxDepth)
        Fail(StrFmt("Formula nested more than %d levels deep \"%s\"", MaxDepth, Formula.c_str()));
    NextToken();
    switch (TokenKind) {
    case ekOpen:
        Consume();
        Union();
        NextToken();
        if (TokenKind != ekClose)
            Fail("Right paranthese is missing \"" + Formula + "\"");
        Consume();
        Put({ptgParen});
        return;
    case ekFunction:
        Consume();
        FunctionCall(TokenText);
        return;
    case ekName: {
        Consume();
        std::string Name = TokenText;
        while (!Name.empty() && Name.back() == ' ')
            Name.pop_back();
        const auto Upper = [](std::string S) {
            for (char& Ch : S)
                if (Ch >= 'a' && Ch <= 'z')
                    Ch = static_cast<char>(Ch - 'a' + 'A');
            return S;
        };
        if (Upper(Name) == Upper(StrTRUE)) {
            Put({ptgBool, 1});
            return;
        }
        if (Upper(Name) == Upper(StrFALSE)) {
            Put({ptgBool, 0});
            return;
        }
        int Index = -1;
        if (NameCallback)
            NameCallback(TokenText, Index);
        if (Index < 0)
            Fail(StrFmt("Unknown Name \"%s\" in function \"%s\"", TokenText.c_str(), Formula.c_str()));
        Put({WithTokenClass(ptgName, tcValue)});
        Put16(Index + 1);
        for (int I = 0; I < (IsBIFF8(Version) ? 2 : Version == xvExcel50 ? 12 : 8); ++I)
            Put({0});
        return;
    }
    case ekNumber:
        Consume();
        PutNumber(TokenText);
        return;
    case ekError: {
        Consume();
        for (const auto& E : ErrorLiterals)
            if (TokenText == E.Text) {
                Put({ptgErr, E.Code});
                return;
            }
        Fail(StrFmt("Unknown error value \"%s\" in formula \"%s\"", TokenText.c_str(), Formula.c_str()));
    }
    case ekString:
        Consume();
        PutString(TokenText.substr(1, TokenText.size() - 2));
        return;
    case ekCell:
    case ekArea: {
        Consume();
        TRef R;
        ParseAreaRef(TokenText, R);
        if (R.IsArea)
            PutRef(ptgArea, R, true);
        else
            PutRef(WithTokenClass(ptgRef, tcValue), R, false);
        return;
    }
    case ekRef3d:
        Consume();
        Ref3d();
        return;
    case ekDDE:
        DDE();
        return;
    case ekQualifiedName:
        Consume();
        QualifiedName();
        return;
    default:
        Fail(StrFmt("Missing operand in formula \"%s\"", Formula.c_str()));
    }
}

// Row and column of one corner. BIFF8: row (2), column with the relative
// flags (2); earlier: row with the flags (2), column (1).
void TEncodeFormula::PutRef(uint8_t Id, const TRef& R, bool Area)
{
    const auto Flags = [](bool RowAbs, bool ColAbs) {
        return (RowAbs ? 0 : RefRowRelative) | (ColAbs ? 0 : RefColRelative);
    };
    Put({Id});
    if (IsBIFF8(Version)) {
        Put16(R.Row1);
        if (Area)
            Put16(R.Row2);
        Put16(R.Col1 | Flags(R.RowAbs1, R.ColAbs1));
        if (Area)
            Put16(R.Col2 | Flags(R.RowAbs2, R.ColAbs2));
    } else {
        Put16(R.Row1 | Flags(R.RowAbs1, R.ColAbs1));
        if (Area)
            Put16(R.Row2 | Flags(R.RowAbs2, R.ColAbs2));
        Put({static_cast<uint8_t>(R.Col1)});
        if (Area)
            Put({static_cast<uint8_t>(R.Col2)});
    }
}

// Body: the characters between the quotes, quotes still doubled. BIFF8
// stores Latin-1 when every character fits, else UTF-16; earlier versions
// 8-bit characters.
void TEncodeFormula::PutString(const std::string& Body)
{
    std::string Text;
    for (size_t I = 0; I < Body.size(); ++I) {
        Text += Body[I];
        if (Body[I] == '"' && I + 1 < Body.size() && Body[I + 1] == '"')
            ++I;
    }
    const std::u32string Chars = CodePoints(Text);
    size_t Units = 0;
    bool Wide = false;
    for (char32_t C : Chars) {
        Units += C > 0xFFFF ? 2 : 1;
        if (C > 0xFF)
            Wide = true;
    }
    if (Units > 255)
        Fail(StrFmt("Text constant of more than 255 characters in formula \"%s\"", Formula.c_str()));
    if (Wide && !IsBIFF8(Version))
        Fail(StrFmt("Text constant the workbook's code page cannot hold in formula \"%s\"", Formula.c_str()));
    Put({ptgStr, static_cast<uint8_t>(Units)});
    if (IsBIFF8(Version))
        Put({static_cast<uint8_t>(Wide ? 1 : 0)});
    for (char32_t C : Chars) {
        if (!Wide) {
            Put({static_cast<uint8_t>(C)});
        } else if (C > 0xFFFF) {
            const char32_t V = C - 0x10000;
            Put16(static_cast<int>(0xD800 + (V >> 10)));
            Put16(static_cast<int>(0xDC00 + (V & 0x3FF)));
        } else {
            Put16(static_cast<int>(C));
        }
    }
}

void TEncodeFormula::PutNumber(const std::string& Text)
{
    std::string Plain = Text;
    const char Dec = SystemDecimalSeparator();
    for (char& C : Plain)
        if (C == Dec)
            C = '.';
    double Value = 0;
    const auto [Ptr, Ec] = std::from_chars(Plain.data(), Plain.data() + Plain.size(), Value);
    if (Ec != std::errc() || Ptr != Plain.data() + Plain.size() || !std::isfinite(Value))
        Fail(StrFmt("Invalid number \"%s\" in function \"%s\"", Text.c_str(), Formula.c_str()));
    // tInt holds a whole number from 0 to 65535.
    if (Value >= 0 && Value <= 65535 && Value == std::floor(Value)) {
        Put({ptgInt});
        Put16(static_cast<int>(Value));
        return;
    }
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    Put({ptgNum});
    for (int I = 0; I < 8; ++I)
        Put({static_cast<uint8_t>(Bits >> (8 * I))});
}

// TokenText: sheet part, "!", reference.
void TEncodeFormula::Ref3d()
{
    const std::string Whole = TokenText;
    size_t Bang;
    if (Whole.compare(0, 5, "#REF!") == 0) {
        Bang = 4; // the sheet text is "#REF!" itself
    } else if (!Whole.empty() && Whole[0] == '\'') {
        size_t I = 1;
        while (I < Whole.size() && !(Whole[I] == '\'' && (I + 1 >= Whole.size() || Whole[I + 1] != '\'')))
            I += Whole[I] == '\'' ? 2 : 1;
        Bang = I + 1 < Whole.size() && Whole[I + 1] == '!' ? I + 1 : std::string::npos;
    } else {
        Bang = Whole.find('!');
    }
    if (Bang == std::string::npos)
        Fail(StrFmt("Bad Sheet Reference \"%s\" in formula \"%s\"", Whole.c_str(), Formula.c_str()));
    const std::string Sheet = Whole.substr(0, Bang == 4 && Whole.compare(0, 5, "#REF!") == 0 ? 5 : Bang);
    const bool RefError = Whole.compare(Bang + 1, std::string::npos, "#REF!") == 0;
    TRef R;
    if (!RefError && !ParseAreaRef(Whole.substr(Bang + 1), R))
        Fail(StrFmt("Invalid Reference \"%s\" in formula \"%s\"", Whole.substr(Bang + 1).c_str(), Formula.c_str()));
    int Index = -1;
    if (SheetCallback)
        SheetCallback(Sheet, Index);
    if (Index < 0)
        Fail(StrFmt("Unknown Sheet \"%s\" in formula \"%s\"", Sheet.c_str(), Formula.c_str()));
    if (RefError) {
        // tRefErr3d: the sheet, then a cell that is gone (BIFF8: row and
        // column, 4 bytes; earlier: 8 reserved, first and last sheet, row and
        // column, 3 bytes).
        Put({ptgRefErr3d});
        if (IsBIFF8(Version)) {
            Put16(Index);
            Put({0, 0, 0, 0});
        } else {
            Put16(0xFFFF);
            for (int I = 0; I < 8; ++I)
                Put({0});
            Put16(Index);
            Put16(Index);
            Put({0, 0, 0});
        }
        return;
    }
    const uint8_t Id = R.IsArea ? ptgArea3d : ptgRef3d;
    if (IsBIFF8(Version)) {
        Put({Id});
        Put16(Index);
        // The rest as tRef/tArea, without their identifier.
        const size_t Before = Out.size();
        PutRef(0, R, R.IsArea);
        Out.erase(Out.begin() + static_cast<std::ptrdiff_t>(Before));
    } else {
        Put({Id});
        Put16(0xFFFF);
        for (int I = 0; I < 8; ++I)
            Put({0});
        Put16(Index);
        Put16(Index);
        const size_t Before = Out.size();
        PutRef(0, R, R.IsArea);
        Out.erase(Out.begin() + static_cast<std::ptrdiff_t>(Before));
    }
}

// TokenText: sheet or workbook part (quotes included), "!", a name.
void TEncodeFormula::QualifiedName()
{
    const size_t Bang = TokenText.rfind('!');
    const std::string Sheet = TokenText.substr(0, Bang);
    const std::string Name = TokenText.substr(Bang + 1);
    int NameIndex = -1;
    int RefIndex = -1;
    if (IsBIFF8(Version) && QualifiedNameCallback)
        QualifiedNameCallback(Sheet, Name, NameIndex, RefIndex);
    if (NameIndex < 1 || RefIndex < 0)
        Fail(StrFmt("Unknown Name \"%s\" in function \"%s\"", TokenText.c_str(), Formula.c_str()));
    Put({WithTokenClass(ptgNameX, tcValue)});
    Put16(RefIndex);
    Put16(NameIndex);
    Put16(0);
}

// application|topic!'item': the external name item of the DDE link.
void TEncodeFormula::DDE()
{
    const size_t Start = Pos;
    const size_t Bar = Formula.find('|', Pos);
    const size_t Bang = Formula.find('!', Bar);
    if (Bang == std::string::npos || Bang + 1 >= End || Formula[Bang + 1] != '\'')
        Fail("Invalid DDE reference informula");
    const size_t Close = Formula.find('\'', Bang + 2);
    if (Close == std::string::npos || Close >= End)
        Fail("Invalid DDE reference informula");
    std::string Book = Formula.substr(Start, Bang - Start);
    Book[Bar - Start] = '\x03';
    const std::string Item = Formula.substr(Bang + 2, Close - Bang - 2);
    Pos = Close + 1;
    int NameIndex = -1;
    int RefIndex = -1;
    if (ExternNameCallback)
        ExternNameCallback(Book, Item, NameIndex, RefIndex);
    if (NameIndex < 0 || RefIndex < 0)
        Fail(StrFmt("Unresolved DDE reference \"%s\" in formula \"%s\"", Formula.substr(Start, Pos - Start).c_str(),
                    Formula.c_str()));
    Put({WithTokenClass(ptgNameX, tcValue)});
    Put16(RefIndex);
    Put16(NameIndex);
    Put16(0);
}

// Pos is at the "(" after the function name (TokenText).
void TEncodeFormula::FunctionCall(const std::string& Name)
{
    // The ")" that closes the call: parentheses inside quoted texts and
    // quoted sheet names do not count.
    size_t Depth = 0;
    size_t Close = std::string::npos;
    std::vector<size_t> Splits;
    for (size_t I = Pos; I < End; ++I) {
        const char C = Formula[I];
        if (C == '"' || C == '\'') {
            const size_t Q = Formula.find(C, I + 1);
            I = Q == std::string::npos || Q >= End ? End : Q;
            if (I == End)
                break;
            continue;
        }
        if (C == '(') {
            ++Depth;
        } else if (C == ')') {
            if (--Depth == 0) {
                Close = I;
                break;
            }
        } else if (C == Separator && Depth == 1) {
            Splits.push_back(I);
        }
    }
    if (Close == std::string::npos)
        Fail("Right paranthese is missing \"" + Formula + "\"");

    std::string Upper = Name;
    for (char& C : Upper)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    const int Number = FindExcelFunction(Upper);
    if (Number < 0) {
        int Index = -1;
        int RefIndex = -1;
        if (Version >= xvExcel40 && FunctionCallback)
            FunctionCallback(Name, Index);
        if (Index >= 0) {
            if (IsBIFF8(Version)) {
                Put({ptgName});
                Put16(Index);
                Put16(0);
            } else {
                Put({ptgNameX});
                Put16(1);
                for (int I = 0; I < 8; ++I)
                    Put({0});
                Put16(Index);
                for (int I = 0; I < 12; ++I)
                    Put({0});
            }
        } else if (IsBIFF8(Version) && ExternFunctionCallback && (ExternFunctionCallback(Name, Index, RefIndex),
                                                                 Index >= 0 && RefIndex >= 0)) {
            Put({ptgNameX});
            Put16(RefIndex);
            Put16(Index);
            Put16(0);
        } else {
            Fail("Unknown function in formula: \"" + Name + "\"");
        }
    }

    // The arguments: none for "()", else one more than the separators.
    const size_t Open = Pos;
    int Count = 0;
    bool Blank = true;
    for (size_t I = Open + 1; I < Close; ++I)
        if (static_cast<unsigned char>(Formula[I]) > ' ')
            Blank = false;
    if (!Blank || !Splits.empty()) {
        size_t From = Open + 1;
        Splits.push_back(Close);
        for (size_t To : Splits) {
            const size_t SavedEnd = End;
            Pos = From;
            End = To;
            NextToken();
            if (TokenKind == ekEnd) {
                Put({ptgMissArg});
            } else {
                Union();
                NextToken();
                if (TokenKind != ekEnd)
                    Fail(StrFmt("Unexpected \"%s\" in formula \"%s\"", Formula.substr(Pos, End - Pos).c_str(),
                                Formula.c_str()));
            }
            End = SavedEnd;
            ++Count;
            From = To + 1;
        }
    }
    Pos = Close + 1;

    if (Number >= 0) {
        const TExcelFunctions& F = ExcelFunctions[static_cast<size_t>(Number)];
        if (Count < F.MinArgs)
            Fail(StrFmt("To few arguments to function: \"%s\"", F.Name));
        if (Count > F.MaxArgs)
            Fail(StrFmt("To many arguments to function: \"%s\"", F.Name));
        if (F.MinArgs == F.MaxArgs) {
            Put({WithTokenClass(ptgFunc, tcValue)});
            Put16(Number);
        } else {
            Put({WithTokenClass(ptgFuncVar, tcValue), static_cast<uint8_t>(Count)});
            Put16(Number);
        }
        return;
    }
    if (Count + 1 > 0x7F)
        Fail(StrFmt("To many arguments to function: \"%s\"", Name.c_str()));
    Put({WithTokenClass(ptgFuncVar, tcValue), static_cast<uint8_t>(Count + 1)});
    Put16(255);
}
