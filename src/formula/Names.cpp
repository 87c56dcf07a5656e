#include "Names.h"

#include "DecodeFormula.h"
#include "EncodeFormula.h"

#include "model/Exception.h"
#include "model/XLSUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

const char* const BuiltInNames[] = {
    "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract",       "Database",        "Criteria",
    "Print_Area",       "Print_Titles", "Recorder", "Data_Form",     "Auto_Activate",   "Auto_Deactivate",
    "Sheet_Title",      "_FilterDatabase",
};

const char* const NameMissingText = "#NAME!";
const char* const RefErrorText = "#REF!";

std::string Lower(const std::string& Text)
{
    std::string Out = Text;
    for (char& C : Out)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Out;
}

bool IsAsciiLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Letters (1 to 3) then digits (1 or more): a text that reads as an A1
// reference in some spreadsheet.
bool ReadsAsCellRef(const std::string& Text)
{
    size_t I = 0;
    while (I < Text.size() && IsAsciiLetter(Text[I]))
        ++I;
    if (I == 0 || I > 3 || I == Text.size())
        return false;
    for (size_t J = I; J < Text.size(); ++J)
        if (!IsDigit(Text[J]))
            return false;
    return true;
}

// R, C, R1, C1, RC, R1C1, ...: a text that reads as an R1C1 reference.
bool ReadsAsR1C1(const std::string& Text)
{
    size_t I = 0;
    const auto Digits = [&] {
        while (I < Text.size() && IsDigit(Text[I]))
            ++I;
    };
    bool Any = false;
    if (I < Text.size() && (Text[I] == 'R' || Text[I] == 'r')) {
        ++I;
        Digits();
        Any = true;
    }
    if (I < Text.size() && (Text[I] == 'C' || Text[I] == 'c')) {
        ++I;
        Digits();
        Any = true;
    }
    return Any && I == Text.size();
}

// A path's readable text split for a 3-D prefix: directory, then "[file]".
std::string BookPrefix(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('\\');
    if (Slash == std::string::npos)
        return "[" + Path + "]";
    return Path.substr(0, Slash + 1) + "[" + Path.substr(Slash + 1) + "]";
}

} // namespace

const char* BuiltInNameText(uint8_t Code)
{
    return Code < std::size(BuiltInNames) ? BuiltInNames[Code] : nullptr;
}

std::string NameDisplayText(const TCustomName& Name)
{
    if (Name.Name.size() == 1) {
        if (const char* Text = BuiltInNameText(static_cast<uint8_t>(Name.Name[0])))
            return Text;
    }
    return Name.Name;
}

bool SheetNameNeedsQuotes(const std::string& Name)
{
    if (Name.empty())
        return true;
    const char First = Name[0];
    if (!(IsAsciiLetter(First) || First == '_' || static_cast<unsigned char>(First) >= 0x80))
        return true;
    for (char C : Name) {
        const auto U = static_cast<unsigned char>(C);
        if (!(IsAsciiLetter(C) || IsDigit(C) || C == '_' || C == '.' || U >= 0x80))
            return true;
    }
    const std::string L = Lower(Name);
    return L == "true" || L == "false" || ReadsAsCellRef(Name) || ReadsAsR1C1(Name);
}

std::string QuoteSheetName(const std::string& Name)
{
    // A range of sheets is quoted as a whole.
    const size_t Colon = Name.find(':');
    const bool Quote = Colon == std::string::npos
                           ? SheetNameNeedsQuotes(Name)
                           : SheetNameNeedsQuotes(Name.substr(0, Colon)) || SheetNameNeedsQuotes(Name.substr(Colon + 1));
    if (!Quote)
        return Name;
    std::string Out = "'";
    for (char C : Name) {
        Out += C;
        if (C == '\'')
            Out += '\'';
    }
    Out += '\'';
    return Out;
}

int TNameDefs::AddName(uint16_t Options, uint16_t Reserved, uint16_t SheetIndex, const std::string& Name,
                       std::span<const uint8_t> Data, TExcelVersion TokenVersion)
{
    auto N = std::make_unique<TWorkbookName>();
    N->Options = Options;
    N->Reserved = Reserved;
    N->SheetIndex = SheetIndex;
    N->Name = Name;
    N->SetData(Data);
    N->TokenVersion = TokenVersion;
    FNames.push_back(std::move(N));
    return NameCount() - 1;
}

int TNameDefs::AddSupBook(const std::string& Filename, const std::vector<std::string>* SheetNames)
{
    for (size_t I = 0; I < FSupBooks.size(); ++I)
        if (FSupBooks[I]->SheetNames.empty() && FSupBooks[I]->Filename == Filename)
            return static_cast<int>(I);
    auto B = std::make_unique<TSupBook>();
    B->Filename = Filename;
    if (SheetNames)
        B->SheetNames = *SheetNames;
    FSupBooks.push_back(std::move(B));
    return SupBookCount() - 1;
}

int TNameDefs::AddExternName(uint16_t Options, const std::string& Name, std::span<const uint8_t> Data)
{
    if (FSupBooks.empty())
        throw Exception("No SUPBOOK for EXTERNNAME");
    auto N = std::make_unique<TExternName>();
    N->Options = Options;
    N->Name = Name;
    N->SetData(Data);
    auto& List = FSupBooks.back()->ExternNames;
    List.push_back(std::move(N));
    return static_cast<int>(List.size()) - 1;
}

int TNameDefs::AddExternSheet(uint16_t SupBook, uint16_t FirstSheet, bool KeepDuplicates, uint16_t LastSheet)
{
    if (!KeepDuplicates) {
        for (size_t I = 0; I < FExternSheets.size(); ++I) {
            const TExternSheet& E = FExternSheets[I];
            if (E.SupBook == SupBook && E.FirstSheet == FirstSheet && E.LastSheet == LastSheet)
                return static_cast<int>(I);
        }
    }
    FExternSheets.push_back({SupBook, FirstSheet, LastSheet});
    return ExternSheetCount() - 1;
}

void TNameDefs::AddEarlyExternSheet(int Substream, TEarlyExternSheet Entry)
{
    const size_t Slot = static_cast<size_t>(Substream + 1);
    while (FEarly.size() <= Slot)
        FEarly.push_back({});
    FEarly[Slot].push_back(std::move(Entry));
}

void TNameDefs::AddEarlyExternName(int Substream, uint16_t Options, const std::string& Name,
                                   std::span<const uint8_t> Data)
{
    const size_t Slot = static_cast<size_t>(Substream + 1);
    if (FEarly.size() <= Slot || FEarly[Slot].empty())
        throw Exception("No EXTERNSHEET for EXTERNNAME");
    auto N = std::make_unique<TExternName>();
    N->Options = Options;
    N->Name = Name;
    N->SetData(Data);
    FEarly[Slot].back().ExternNames.push_back(std::move(N));
}

const std::vector<TEarlyExternSheet>& TNameDefs::EarlyExternSheets(int Substream) const
{
    static const std::vector<TEarlyExternSheet> None;
    const size_t Slot = static_cast<size_t>(Substream + 1);
    return Substream >= -1 && Slot < FEarly.size() ? FEarly[Slot] : None;
}

const TExternSheet& TNameDefs::ExternSheet(int Index) const
{
    if (Index < 0 || Index >= ExternSheetCount())
        throw Exception(StrFmt("List index out of bounds (%d)", Index));
    return FExternSheets[static_cast<size_t>(Index)];
}

const TSupBook& TNameDefs::SupBook(int Index) const
{
    if (Index < 0 || Index >= SupBookCount())
        throw Exception(StrFmt("List index out of bounds (%d)", Index));
    return *FSupBooks[static_cast<size_t>(Index)];
}

TWorkbookName& TNameDefs::Name(int Index)
{
    if (Index < 0 || Index >= NameCount())
        throw Exception(StrFmt("List index out of bounds (%d)", Index));
    return *FNames[static_cast<size_t>(Index)];
}

const TWorkbookName& TNameDefs::Name(int Index) const
{
    return const_cast<TNameDefs&>(*this).Name(Index);
}

int TNameDefs::FindName(const std::string& Name) const
{
    const std::string Wanted = Lower(Name);
    for (size_t I = 0; I < FNames.size(); ++I)
        if (Lower(FNames[I]->Name) == Wanted || Lower(NameDisplayText(*FNames[I])) == Wanted)
            return static_cast<int>(I);
    return -1;
}

int TNameDefs::FindExternalSheetRef(const std::string& Text)
{
    const std::string Wanted = Lower(Text);
    for (size_t B = 0; B < FSupBooks.size(); ++B) {
        const TSupBook& Book = *FSupBooks[B];
        if (Book.SheetNames.empty())
            continue;
        std::string Path;
        DecodeFilePath(Book.Filename, false, Path);
        const std::string Prefix = Lower(BookPrefix(Path));
        if (Wanted.compare(0, Prefix.size(), Prefix) != 0)
            continue;
        // One sheet, or the sheets before and after ":".
        const std::string Sheets = Wanted.substr(Prefix.size());
        const auto Find = [&](const std::string& Name) {
            for (size_t S = 0; S < Book.SheetNames.size() && S <= 255; ++S)
                if (Lower(Book.SheetNames[S]) == Name)
                    return static_cast<int>(S);
            return -1;
        };
        int First = Find(Sheets);
        int Last = First;
        const size_t Colon = Sheets.find(':');
        if (First < 0 && Colon != std::string::npos) {
            First = Find(Sheets.substr(0, Colon));
            Last = Find(Sheets.substr(Colon + 1));
        }
        if (First >= 0 && Last >= 0)
            return AddExternSheet(static_cast<uint16_t>(B), static_cast<uint16_t>(First), false,
                                  static_cast<uint16_t>(Last));
    }
    return -1;
}

void TNameDefs::LookupName(uint8_t Kind, int Index, int NameIndex, std::string& Text) const
{
    if (Kind == 0) {
        if (Index >= ExternSheetCount() || NameIndex < 1 || NameIndex > NameCount())
            Text = NameMissingText;
        else
            Text = NameDisplayText(*FNames[static_cast<size_t>(NameIndex - 1)]);
        return;
    }
    if (Kind != 2)
        return;
    if (Index < 0 || Index >= ExternSheetCount() || FExternSheets[static_cast<size_t>(Index)].SupBook >= SupBookCount()) {
        Text = NameMissingText;
        return;
    }
    const TExternSheet& E = FExternSheets[static_cast<size_t>(Index)];
    const TSupBook& Book = *FSupBooks[E.SupBook];
    if (NameIndex > 0) {
        if (static_cast<size_t>(NameIndex) > Book.ExternNames.size()) {
            Text = NameMissingText;
            return;
        }
        const TExternName& N = *Book.ExternNames[static_cast<size_t>(NameIndex - 1)];
        if ((N.Options & ~1u) == 0) {
            // Add-in functions and this workbook's names stand alone; a name
            // of another workbook is shown with that workbook.
            const bool OtherBook = Book.Filename.size() > 2 || (!Book.Filename.empty() && Book.Filename[0] != '\x01');
            if (OtherBook) {
                std::string Path;
                DecodeFilePath(Book.Filename, false, Path);
                Text = QuoteSheetName(Path) + "!" + N.Name;
            } else {
                Text = N.Name;
            }
        } else if (N.Options & 0x10) {
            Text = "[OLE]";
        } else {
            std::string Path;
            DecodeFilePath(Book.Filename, true, Path);
            Text = Path + "!'" + N.Name + "'";
        }
        return;
    }
    std::string Path;
    if (!Book.Filename.empty())
        DecodeFilePath(Book.Filename, false, Path);
    if (E.FirstSheet == 0xFFFF || E.LastSheet == 0xFFFF) {
        Text = RefErrorText;
        return;
    }
    if (E.FirstSheet > 255) {
        Text = QuoteSheetName(Path) + "!";
        return;
    }
    if (E.FirstSheet >= Book.SheetNames.size() || E.LastSheet >= Book.SheetNames.size()) {
        Text = RefErrorText;
        return;
    }
    std::string Sheets = Book.SheetNames[E.FirstSheet];
    if (E.LastSheet != E.FirstSheet)
        Sheets += ":" + Book.SheetNames[E.LastSheet];
    Text = QuoteSheetName(BookPrefix(Path) + Sheets) + "!";
}

void TNameDefs::DecodeFilePath(const std::string& Encoded, bool DDE, std::string& Text)
{
    size_t I = !Encoded.empty() && Encoded[0] == '\x01' ? 1 : 0;
    for (; I < Encoded.size(); ++I) {
        const char C = Encoded[I];
        switch (C) {
        case '\x01':
            // A volume: its letter, or "@" and a server for a UNC path.
            if (I + 1 < Encoded.size()) {
                ++I;
                if (Encoded[I] == '@')
                    Text += "\\\\";
                else {
                    Text += Encoded[I];
                    Text += ":\\";
                }
            }
            break;
        case '\x02': Text += '\\'; break;
        case '\x03': Text += DDE ? '|' : '\\'; break;
        case '\x04': Text += "..\\"; break;
        case '\x05':
            // A URL: the next character is its length, not part of it.
            if (I + 1 < Encoded.size())
                ++I;
            while (I + 1 < Encoded.size() && (static_cast<unsigned char>(Encoded[I + 1]) & 0xC0) == 0x80)
                ++I;
            break;
        case '\x06':
        case '\x07':
        case '\x08': break;
        default: Text += C; break;
        }
    }
}

void TNameDefs::SetPrintTitles(int Sheet, int ColFirst, int ColLast, int RowFirst, int RowLast)
{
    for (auto It = FNames.begin(); It != FNames.end(); ++It) {
        const TWorkbookName& N = **It;
        if (N.Options == NameBuiltIn && N.Name == "\x07" && N.SheetIndex == Sheet + 1) {
            FNames.erase(It);
            break;
        }
    }
    const bool Cols = ColFirst >= 0 && ColLast >= 0;
    const bool Rows = RowFirst >= 0 && RowLast >= 0;
    if (!Cols && !Rows)
        return;
    // The areas name the sheet through its REF entry, made first so that
    // the tokens carry the entry's own index.
    const int Ref = AddExternSheet(static_cast<uint16_t>(AddSupBook(OwnSupBookName, nullptr)),
                                   static_cast<uint16_t>(Sheet), false, static_cast<uint16_t>(Sheet));
    std::vector<uint8_t> Tokens;
    const auto Put16 = [&](int V) {
        Tokens.push_back(static_cast<uint8_t>(V));
        Tokens.push_back(static_cast<uint8_t>(V >> 8));
    };
    // tArea3d: REF index, first row, last row, first column, last column
    // (the columns carry both relative flags).
    const auto Area = [&](int R1, int R2, int C1, int C2) {
        Tokens.push_back(0x3B);
        Put16(Ref);
        Put16(R1);
        Put16(R2);
        Put16(C1 + 0xC000);
        Put16(C2 + 0xC000);
    };
    if (Cols && Rows) {
        Tokens.push_back(0x29); // tMemFunc over the two areas and their union
        Put16(0x17);
        Area(0, 0xFFFF, ColFirst, ColLast);
        Area(RowFirst, RowLast, 0, 0xFF);
        Tokens.push_back(0x10);
    } else if (Cols) {
        Area(0, 0xFFFF, ColFirst, ColLast);
    } else {
        Area(RowFirst, RowLast, 0, 0xFF);
    }
    AddName(NameBuiltIn, 0, static_cast<uint16_t>(Sheet + 1), "\x07", Tokens);
}

void TNameDefs::Clear()
{
    FNames.clear();
    FExternSheets.clear();
    FSupBooks.clear();
    FEarly.clear();
    BookSheets.clear();
    ExternCount = 0;
}

TAreaName::TAreaName(TAreaNames& Collection, int ID) : FCollection(Collection), FID(ID)
{
    FAreaName = "Area" + std::to_string(ID + 1);
}

void TAreaName::SetAreaName(const std::string& Value)
{
    if (Options == 0) {
        if (Value.empty())
            throw Exception("Name is missing");
        const std::string Wanted = Lower(Value);
        for (int I = 0; I < FCollection.Count(); ++I) {
            const TAreaName& Other = FCollection[I];
            if (&Other != this && Lower(Other.GetAreaName()) == Wanted)
                throw Exception("There is allready an area named \"" + Value + "\"");
        }
    }
    FAreaName = Value;
}

std::string TAreaName::GetNameDef() const
{
    if (FDefinition.empty())
        return std::string();
    return DecodeFormulaTokens(FDefinitionVersion, FDefinition.data(), static_cast<int>(FDefinition.size()), 0, 0,
                               FCollection.Lookup(FDefinitionVersion), FExtra.empty() ? nullptr : FExtra.data(),
                               static_cast<int>(FExtra.size()));
}

void TAreaName::SetNameDef(const std::string& Text)
{
    TEncodeFormula* Encoder = FCollection.Encoder();
    if (!Encoder)
        throw Exception("No formula encoder");
    const std::vector<uint8_t> Tokens = Encoder->Encode(Text, 512);
    SetDefinition(Tokens, xvExcel97);
}

void TAreaName::SetDefinition(std::span<const uint8_t> Data, TExcelVersion Version, std::span<const uint8_t> Extra)
{
    FDefinition.assign(Data.begin(), Data.end());
    FExtra.assign(Extra.begin(), Extra.end());
    FDefinitionVersion = Version;
    if (FLinked) {
        FLinked->SetData(Data);
        FLinked->Extra = FExtra;
        FLinked->TokenVersion = Version;
    }
}

std::string TAreaName::GetDisplayName() const
{
    return "AreaName " + std::to_string(FID);
}

std::string TAreaName::NameDefinitionHex() const
{
    std::string Out;
    char Buf[3];
    for (uint8_t B : FDefinition) {
        std::snprintf(Buf, sizeof Buf, "%.2X", B);
        Out += Buf;
    }
    return Out;
}

void TAreaName::SetNameDefinitionHex(const std::string& Hex)
{
    std::vector<uint8_t> Bytes;
    HexToBytes(Hex, Bytes);
    SetDefinition(Bytes, xvExcel97);
}

TAreaName& TAreaNames::Add()
{
    FItems.push_back(std::make_unique<TAreaName>(*this, FNextID++));
    return *FItems.back();
}

TAreaName& TAreaNames::operator[](int Index)
{
    if (Index < 0 || Index >= Count())
        throw Exception(StrFmt("List index out of bounds (%d)", Index));
    return *FItems[static_cast<size_t>(Index)];
}

const TAreaName& TAreaNames::operator[](int Index) const
{
    return const_cast<TAreaNames&>(*this)[Index];
}

int TAreaNames::FindName(const std::string& Name) const
{
    const std::string Wanted = Lower(Name);
    for (size_t I = 0; I < FItems.size(); ++I)
        if (Lower(FItems[I]->GetAreaName()) == Wanted)
            return static_cast<int>(I);
    return -1;
}
