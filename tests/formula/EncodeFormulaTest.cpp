// The formula encoder: exact token bytes for the grammar, exact messages for
// what it refuses, and texts that the decoder reads back unchanged.
#include "FormulaTestUtil.h"

#include "formula/EncodeFormula.h"
#include "model/Exception.h"

namespace {

// An encoder with lookups that know the names Rate (index 4) and Total, the
// sheets Sheet2 (REF 1) and 'My Sheet' (REF 2), the add-in function EDATE.
TEncodeFormula Encoder(TExcelVersion Version = xvExcel97)
{
    // The encoder is set up field by field and returned by value, so each test gets its own copy
    // with the same callbacks.
    TEncodeFormula E;
    E.Version = Version;
    E.NameCallback = [](const std::string& Name, int& Index) {
        // Unknown names get -1; the tests expect that to surface as an "Unknown Name" message.
        Index = Name == "Rate" ? 4 : Name == "Total" ? 5 : -1;
    };
    E.SheetCallback = [](const std::string& Sheet, int& Index) {
        // The sheet text arrives as written, quotes included: 'My Sheet' and 'Bob''s' match only
        // in their quoted form, with the doubled quote kept. #REF! is treated as a sheet too, at
        // index 9.
        Index = Sheet == "Sheet2" ? 1 : Sheet == "'My Sheet'" ? 2 : Sheet == "'Bob''s'" ? 3 : Sheet == "#REF!" ? 9 : -1;
    };
    E.QualifiedNameCallback = [](const std::string& Sheet, const std::string& Name, int& NameIndex, int& RefIndex) {
        NameIndex = Sheet == "'My Sheet'" && Name == "Local" ? 6 : -1;
        // RefIndex is set to 8 even when the name is unknown, so only NameIndex tells a hit from a
        // miss.
        RefIndex = 8;
    };
    E.ExternFunctionCallback = [](const std::string& Name, int& NameIndex, int& RefIndex) {
        // Only EDATE is found as an add-in function. Any other unknown call, such as NOSUCH, is
        // refused.
        NameIndex = Name == "EDATE" ? 3 : -1;
        RefIndex = 7;
    };
    return E;
}

// Returns the text of the Exception thrown by Encode, or "(no exception)" when it succeeds, so
// success and refusal can both be compared as strings. Exceptions of other types are not caught
// here and would fail the test.
std::string Message(TEncodeFormula& E, const std::string& Text, int BufSize = 512)
{
    try {
        E.Encode(Text, BufSize);
    } catch (const Exception& Ex) {
        return Ex.what();
    }
    return "(no exception)";
}

// One encoding case: the formula text and the exact token bytes expected. Text holding only spaces
// expects no bytes at all.
struct TCase {
    const char* Text;
    TBytes Tokens;
};

TEST(EncodeFormula, TokensOfTheGrammar)
{
    // Pins the locale to C, so number texts such as 1.5E2 are read the same way on any machine.
    TLocaleScope Locale("C");
    const TCase Cases[] = {
        {"A1+B1", Bytes({0x44, 0, 0, 0, 0xC0, 0x44, 0, 0, 1, 0xC0, 0x03})},
        {"$A$1", Bytes({0x44, 0, 0, 0, 0})},
        // Infix operators group from left to right.
        {"1-2-3", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x04, 0x1E, 3, 0, 0x04})},
        {"(1-2)-3", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x04, 0x15, 0x1E, 3, 0, 0x04})},
        {"2^3^2", Bytes({0x1E, 2, 0, 0x1E, 3, 0, 0x07, 0x1E, 2, 0, 0x07})},
        {"1&2+3", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x03, 0x08})},
        {"1<=2", Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x0A})},
        {"-A1%", Bytes({0x44, 0, 0, 0, 0xC0, 0x13, 0x14})},
        {"--+1", Bytes({0x1E, 1, 0, 0x12, 0x13, 0x13})},
        {"SUM(A1,B1)", Bytes({0x44, 0, 0, 0, 0xC0, 0x44, 0, 0, 1, 0xC0, 0x42, 2, 4, 0})},
        {"PI()", Bytes({0x41, 19, 0})},
        {"IF(A1,,2)", Bytes({0x44, 0, 0, 0, 0xC0, 0x16, 0x1E, 2, 0, 0x42, 3, 1, 0})},
        {"40000", Bytes({0x1E, 0x40, 0x9C})},
        {"70000", Bytes({0x1F, 0, 0, 0, 0, 0, 0x17, 0xF1, 0x40})},
        {"1.5E2", Bytes({0x1E, 150, 0})},
        {"true", Bytes({0x1D, 1})},
        {"False", Bytes({0x1D, 0})},
        {"Rate*2", Bytes({0x43, 5, 0, 0, 0, 0x1E, 2, 0, 0x05})},
        {"#N/A", Bytes({0x1C, 0x2A})},
        {"\"say \"\"hi\"\"\"", Bytes({0x17, 8, 0, 's', 'a', 'y', ' ', '"', 'h', 'i', '"'})},
        {"\"\xC3\xA9\"", Bytes({0x17, 1, 0, 0xE9})},
        {"\"\xCE\xB1\"", Bytes({0x17, 1, 1, 0xB1, 0x03})},
        {"LEN(\"(\")", Bytes({0x17, 1, 0, '(', 0x41, 32, 0})},
        {"A1:B2", Bytes({0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0})},
        {"$A:B", Bytes({0x25, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0x40})},
        {"2:$3", Bytes({0x25, 1, 0, 2, 0, 0, 0x80, 0xFF, 0})},
        {"Sheet2!B3", Bytes({0x3A, 1, 0, 2, 0, 1, 0xC0})},
        {"'My Sheet'!A1:B2", Bytes({0x3B, 2, 0, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0})},
        {"'Bob''s'!A1", Bytes({0x3A, 3, 0, 0, 0, 0, 0xC0})},
        // A reference into a deleted sheet, a reference error on a sheet.
        {"#REF!$B$3:C4", Bytes({0x3B, 9, 0, 2, 0, 3, 0, 1, 0, 2, 0xC0})},
        {"Sheet2!#REF!+'My Sheet'!#REF!", Bytes({0x3C, 1, 0, 0, 0, 0, 0, 0x3C, 2, 0, 0, 0, 0, 0, 0x03})},
        {"#REF!", Bytes({0x1C, 0x17})},
        // Unions: of the whole text, in parentheses inside an argument.
        {"Sheet2!$A:$A,Sheet2!$1:$1", Bytes({0x3B, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x3B, 1, 0, 0, 0, 0, 0, 0, 0,
                                              0xFF, 0, 0x10})},
        {"'My Sheet'!Local*2", Bytes({0x59, 8, 0, 6, 0, 0, 0, 0x1E, 2, 0, 0x05})},
        {"SUM((A1,B1),2)", Bytes({0x44, 0, 0, 0, 0xC0, 0x44, 0, 0, 1, 0xC0, 0x10, 0x15, 0x1E, 2, 0, 0x42, 2, 4, 0})},
        {"EDATE(A1,1)", Bytes({0x39, 7, 0, 3, 0, 0, 0, 0x44, 0, 0, 0, 0xC0, 0x1E, 1, 0, 0x42, 3, 0xFF, 0})},
        {"  ", {}},
    };
    TEncodeFormula E = Encoder();
    // Each case's text is streamed into the failure message, so a mismatch names the formula that
    // caused it.
    for (const TCase& C : Cases)
        EXPECT_EQ(E.Encode(C.Text), C.Tokens) << C.Text;

    TEncodeFormula E5 = Encoder(xvExcel50);
    // The same range gives a different byte layout when the encoder targets Excel 5.
    EXPECT_EQ(E5.Encode("A1:B2"), Bytes({0x25, 0, 0xC0, 1, 0xC0, 0, 1}));
    // Under Excel 5, a name token is followed by twelve zero bytes, so the expected value appends
    // them with Cat.
    EXPECT_EQ(E5.Encode("Rate"), Cat({Bytes({0x43, 5, 0}), TBytes(12, 0)}));
}

TEST(EncodeFormula, RefusalsWithTheirMessages)
{
    TLocaleScope Locale("C");
    TEncodeFormula E = Encoder();
    const std::pair<std::string, std::string> Cases[] = {
        {"SUM()", "To few arguments to function: \"SUM\""},
        {"ROUND(1,2,3)", "To many arguments to function: \"ROUND\""},
        {"A1 +1", "Unknown Name \"A1 \" in function \"A1 +1\""},
        {"TRUE2", "Unknown Name \"TRUE2\" in function \"TRUE2\""},
        {"#n/a", "Unknown error value \"#n/a\" in formula \"#n/a\""},
        {"=1+2", "Missing operand in formula \"=1+2\""},
        {"1+", "Missing operand in formula \"1+\""},
        {"1 2", "Unexpected \"2\" in formula \"1 2\""},
        {"(1", "Right paranthese is missing \"(1\""},
        {"NOSUCH(1)", "Unknown function in formula: \"NOSUCH\""},
        {"\"abc", "Missing right quote"},
        {"Nowhere!A1", "Unknown Sheet \"Nowhere\" in formula \"Nowhere!A1\""},
        {"Sheet2!$A", "Invalid reference: \"Sheet2!$A\""},
        {"Sheet2!Nothing", "Unknown Name \"Sheet2!Nothing\" in function \"Sheet2!Nothing\""},
        {"'x'A1", "Invalid symbol \"'x'A1\" in formula \"'x'A1\""},
        {"A1~", "Invalid character \"~\" in formula \"A1~\""},
        {"app|topic!'item'", "Unresolved DDE reference \"app|topic!'item'\" in formula \"app|topic!'item'\""},
        {"app|topic!item", "Invalid DDE reference informula"},
        {"SUM(1 2)", "Unexpected \"2\" in formula \"SUM(1 2)\""},
        // Cells outside the sheet are names, which the workbook does not know.
        {"A0", "Unknown Name \"A0\" in function \"A0\""},
        {"A65537", "Unknown Name \"A65537\" in function \"A65537\""},
        {"IW1", "Unknown Name \"IW1\" in function \"IW1\""},
        {"\"" + std::string(256, 'x') + "\"", "Text constant of more than 255 characters in formula \"\"" +
                                                 std::string(256, 'x') + "\"\""},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(Message(E, Text), Expected) << Text;
    // 255 characters is the largest text constant accepted; the 256-character case above is
    // refused.
    EXPECT_EQ(Message(E, "\"" + std::string(255, 'x') + "\""), "(no exception)");

    // The buffer: 510 bytes of tokens, then a 5-byte reference.
    std::string Long = "A1";
    // Builds "A1" followed by fifty "+A1": 51 references and 50 operators.
    for (int I = 0; I < 50; ++I)
        Long += "+A1";
    // Each reference takes 5 bytes and each operator 1, as in the A1+B1 case. That totals 51*5+50
    // = 305 bytes, which does not fit in 255.
    EXPECT_EQ(Message(E, Long, 255), "Formula buffer owerflow");
    // 305 bytes, exactly the size of the tokens, is enough, so the limit counts only what is
    // written.
    EXPECT_EQ(Message(E, Long, 5 * 51 + 50), "(no exception)");

    // Nesting is bounded (the parser recurses for each level): an operand
    // inside 255 parentheses or functions (256 levels) is read, deeper ones
    // are refused, however long the text (a fuzzer's 3,600 parentheses had
    // overflowed the stack).
    const auto Nested = [](const std::string& Open, int Levels) {
        std::string Text;
        for (int I = 0; I < Levels; ++I)
            Text += Open;
        // Builds Levels openers, then the operand 1, then Levels closing parentheses. For example,
        // ("(", 2) gives "((1))".
        return Text + "1" + std::string(static_cast<size_t>(Levels), ')');
    };
    // 255 parentheses plus the operand make 256 levels, the deepest that is accepted.
    EXPECT_EQ(Message(E, Nested("(", 255)), "(no exception)");
    EXPECT_EQ(Message(E, Nested("ABS(", 100)), "(no exception)");
    for (const std::string Open : {"(", "ABS("})
        for (int Levels : {257, 5000}) {
            const std::string Text = Nested(Open, Levels);
            // The buffer is 1 MiB, so only the nesting limit can refuse these texts. Both 257 and
            // 5000 levels hit it, with the whole text quoted in the message.
            EXPECT_EQ(Message(E, Text, 1 << 20), "Formula nested more than 256 levels deep \"" + Text + "\"")
                << Open << Levels;
        }

    TEncodeFormula E5 = Encoder(xvExcel50);
    // Under Excel 5, row 16385 lies outside the sheet, so A16385 reads as an unknown name; Excel
    // 97 allows rows up to 65536.
    EXPECT_EQ(Message(E5, "A16385"), "Unknown Name \"A16385\" in function \"A16385\"");
    // The Greek letter encodes as a 16-bit string under Excel 97, as in the table above, but the
    // Excel 5 encoder refuses it.
    EXPECT_EQ(Message(E5, "\"\xCE\xB1\""),
              "Text constant the workbook's code page cannot hold in formula \"\"\xCE\xB1\"\"");
}

// What the encoder writes, the decoder reads back as the same text.
TEST(EncodeFormula, DecoderReadsTheTextBack)
{
    TLocaleScope Locale("C");
    TEncodeFormula E = Encoder();
    // Maps tokens back to text, reversing the encoder's callbacks. A name index of 5 gives Rate
    // and any other gives Total. An external-sheet token with a positive name index gives EDATE.
    // Everything else is a sheet prefix chosen by its REF index and ending in "!", with 'Bob''s'
    // as the fallback.
    const TFormulaNameLookup Lookup = [](uint8_t Kind, int Index, int NameIndex, std::string& Text) {
        if (Kind == lkName)
            Text = NameIndex == 5 ? "Rate" : "Total";
        else if (Kind == lkExternSheet && NameIndex > 0)
            Text = "EDATE";
        else
            Text = Index == 1 ? "Sheet2!" : Index == 2 ? "'My Sheet'!" : Index == 9 ? "#REF!" : "'Bob''s'!";
    };
    // Each text is already in the form the decoder prints, so equality holds only if encoding
    // loses nothing.
    for (const char* Text : {"1-2-3", "(1-2)-3", "IF(A1>0,\"say \"\"hi\"\"\",-B$2%)", "SUM(Sheet2!A1:B2,'My Sheet'!C3)",
                             "$A:$B", "1:$3", "Rate*+2", "EDATE(A1,1)", "IF(A1,,2)", "1.5&\"x\"<>\"y\"",
                             "'Bob''s'!A1", "#REF!$B$3:C4", "SUM(Sheet2!#REF!)", "Sheet2!A:A,Sheet2!1:1",
                             "SUM((A1:A2,B1),C1)"}) {
        const TBytes Tokens = E.Encode(Text);
        // Decoded as Excel 97, the version the default encoder writes.
        EXPECT_EQ(Decode(xvExcel97, Tokens, Lookup), Text) << Text;
    }
}

} // namespace
