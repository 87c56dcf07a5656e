// The component's name lookups: the texts the formula decoder asks for, and
// the indexes the encoder asks for.
#include "Tabulon.h"

#include "formula/Names.h"

namespace {

const char* const NameMissingText = "#NAME!";
const char* const RefErrorText = "#REF!";

std::string Lower(std::string S)
{
    for (char& C : S)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return S;
}

// A quoted sheet text without its apostrophes, doubled ones undoubled.
std::string Unquote(const std::string& Text)
{
    std::string Out;
    for (size_t I = 1; I + 1 < Text.size(); ++I) {
        Out += Text[I];
        if (Text[I] == '\'' && Text[I + 1] == '\'')
            ++I;
    }
    return Out;
}

} // namespace

void TTabulon::GetNameText(uint8_t Kind, int Index, int NameIndex, std::string& Text) const
{
    GetSheetNameText(-1, Kind, Index, NameIndex, Text);
}

void TTabulon::GetSheetNameText(int Sheet, uint8_t Kind, int Index, int NameIndex, std::string& Text) const
{
    GetTokenNameText(FVersion, Sheet, Kind, Index, NameIndex, Text);
}

void TTabulon::GetTokenNameText(TExcelVersion TokenVersion, int Sheet, uint8_t Kind, int Index, int NameIndex,
                                std::string& Text) const
{
    // Sheet indexes count the workbook's sheet list when the file has one.
    const std::vector<std::string>& Book = FNameDefs->BookSheets;
    const int Sheets = Book.empty() ? FSheets->Count() : static_cast<int>(Book.size());
    const auto SheetName = [&](int I) {
        return Book.empty() ? (*FSheets)[I].GetName() : Book[static_cast<size_t>(I)];
    };
    if (Kind == 3) {
        Text = Index >= 0 && Index < Sheets ? SheetName(Index) : RefErrorText;
        return;
    }
    if (Kind == 0 && NameIndex > FNameDefs->NameCount()) {
        const int Item = NameIndex - FNameDefs->NameCount() - 1;
        Text = Item < FAreaNames->Count() ? (*FAreaNames)[Item].GetAreaName() : NameMissingText;
        return;
    }
    if (TokenVersion < xvExcel97 && (Kind == 1 || Kind == 2)) {
        // An EXTERNSHEET entry of the formula's substream, counted from 1
        // (the sign of a token's index only tells this workbook from others).
        const std::vector<TEarlyExternSheet>* List = &FNameDefs->EarlyExternSheets(Sheet);
        if (List->empty())
            List = &FNameDefs->EarlyExternSheets(-1);
        const int N = Index < 0 ? -Index : Index;
        if (N < 1 || N > static_cast<int>(List->size())) {
            Text = Kind == 1 ? NameMissingText : RefErrorText;
            return;
        }
        const TEarlyExternSheet& E = (*List)[static_cast<size_t>(N - 1)];
        std::string Path;
        if (E.Kind == TEarlyExternSheet::OtherBook)
            TNameDefs::DecodeFilePath(E.Text, false, Path);
        if (Kind == 2) {
            switch (E.Kind) {
            case TEarlyExternSheet::OwnSheet: Text = QuoteSheetName(E.Text) + "!"; break;
            case TEarlyExternSheet::ThisSheet:
                Text = Sheet >= 0 && Sheet < FSheets->Count() ? QuoteSheetName((*FSheets)[Sheet].GetName()) + "!"
                                                              : RefErrorText;
                break;
            case TEarlyExternSheet::OtherBook: Text = QuoteSheetName(Path) + "!"; break;
            default: Text = RefErrorText; break;
            }
            return;
        }
        if (E.Kind == TEarlyExternSheet::OwnSheet || E.Kind == TEarlyExternSheet::ThisSheet ||
            E.Kind == TEarlyExternSheet::OwnBook) {
            FNameDefs->LookupName(0, -1, NameIndex, Text);
        } else if (NameIndex < 1 || NameIndex > static_cast<int>(E.ExternNames.size())) {
            Text = NameMissingText;
        } else {
            const std::string& Name = E.ExternNames[static_cast<size_t>(NameIndex - 1)]->Name;
            Text = E.Kind == TEarlyExternSheet::AddIn ? Name : QuoteSheetName(Path) + "!" + Name;
        }
        return;
    }
    if (Kind == 2 && Index >= 0 && Index < FNameDefs->ExternSheetCount()) {
        const TExternSheet& E = FNameDefs->ExternSheet(Index);
        if (E.SupBook < FNameDefs->SupBookCount() && FNameDefs->SupBook(E.SupBook).Filename == OwnSupBookName) {
            if (NameIndex > 0) {
                // A name of this workbook reached through its own SUPBOOK:
                // a name that belongs to one sheet is shown with that sheet,
                // as it is reached from elsewhere.
                FNameDefs->LookupName(0, -1, NameIndex, Text);
                if (NameIndex <= FNameDefs->NameCount()) {
                    const int Owner = FNameDefs->Name(NameIndex - 1).SheetIndex - 1;
                    if (Owner >= 0 && Owner < Sheets)
                        Text = QuoteSheetName(SheetName(Owner)) + "!" + Text;
                }
            } else if (E.FirstSheet >= Sheets || E.LastSheet >= Sheets) {
                Text = RefErrorText;
            } else if (E.FirstSheet != E.LastSheet) {
                Text = QuoteSheetName(SheetName(E.FirstSheet) + ":" + SheetName(E.LastSheet)) + "!";
            } else {
                Text = QuoteSheetName(SheetName(E.FirstSheet)) + "!";
            }
            return;
        }
    }
    FNameDefs->LookupName(Kind, Index, NameIndex, Text);
}

void TTabulon::FindNameIndex(const std::string& Name, int& Index) const
{
    const int Found = FAreaNames->FindName(Name);
    Index = Found < 0 ? -1 : Found + 1;
}

void TTabulon::FindNameOrExternIndex(const std::string& Name, int& Index) const
{
    Index = FNameDefs->FindName(Name);
    if (Index >= 0)
        return;
    const int Found = FAreaNames->FindName(Name);
    Index = Found < 0 ? -1 : Found + FNameDefs->NameCount();
}

void TTabulon::FindSheetRefIndex(const std::string& Text, int& Index)
{
    Index = -1;
    if (Text == RefErrorText) {
        // A sheet that is gone: this workbook's entry for no sheet.
        Index = FNameDefs->AddExternSheet(static_cast<uint16_t>(FNameDefs->AddSupBook(OwnSupBookName, nullptr)),
                                          0xFFFF, false, 0xFFFF);
        return;
    }
    std::string Rest = Text;
    const bool Quoted = Rest.size() > 2 && Rest.front() == '\'' && Rest.back() == '\'';
    if (Quoted)
        Rest = Unquote(Rest);
    const size_t Open = Rest.find('[');
    const size_t Close = Rest.find(']');
    if (Open != std::string::npos && Close != std::string::npos && Open < Close) {
        Index = FNameDefs->FindExternalSheetRef(Rest);
        if (Index >= 0)
            return;
        const std::string Book = Rest.substr(0, Open) + Rest.substr(Open + 1, Close - Open - 1);
        const std::vector<std::string> SheetNames{Rest.substr(Close + 1)};
        Index = FNameDefs->AddExternSheet(static_cast<uint16_t>(FNameDefs->AddSupBook(Book, &SheetNames)), 0, false, 0);
        return;
    }
    // This workbook: one sheet, or the sheets before and after ":".
    const size_t Colon = Rest.find(':');
    // REF entries count sheets in the workbook's sheet list when it has one.
    const auto Find = [this](const std::string& Name) {
        const std::vector<std::string>& Book = FNameDefs->BookSheets;
        if (Book.empty())
            return FindSheet(Name);
        for (size_t I = 0; I < Book.size(); ++I)
            if (Lower(Book[I]) == Lower(Name))
                return static_cast<int>(I);
        return -1;
    };
    const int First = Find(Colon == std::string::npos ? Rest : Rest.substr(0, Colon));
    const int Last = Colon == std::string::npos ? First : Find(Rest.substr(Colon + 1));
    if (First < 0 || Last < 0)
        return;
    const int Own = FNameDefs->AddSupBook(OwnSupBookName, nullptr);
    Index = FNameDefs->AddExternSheet(static_cast<uint16_t>(Own), static_cast<uint16_t>(First), false,
                                      static_cast<uint16_t>(Last));
}

void TTabulon::AddExternNameRef(const std::string& BookName, const std::string& Name, int& NameIndex,
                                int& SheetIndex)
{
    FNameDefs->AddExternSheet(static_cast<uint16_t>(FNameDefs->AddSupBook(OwnSupBookName, nullptr)), 0, false, 0);
    SheetIndex = FNameDefs->AddExternSheet(static_cast<uint16_t>(FNameDefs->AddSupBook(BookName, nullptr)), 0xFFFE,
                                           false, 0xFFFE);
    NameIndex = FNameDefs->AddExternName(0x7FE2, Name, {}) + 1;
}

void TTabulon::FindExternFunction(const std::string& Name, int& NameIndex, int& RefIndex)
{
    NameIndex = -1;
    RefIndex = -1;
    const std::string Wanted = Lower(Name);
    for (int B = 0; B < FNameDefs->SupBookCount(); ++B) {
        const TSupBook& Book = FNameDefs->SupBook(B);
        if (Book.Filename != "\x01\x3A")
            continue;
        for (size_t N = 0; N < Book.ExternNames.size(); ++N) {
            if (Lower(Book.ExternNames[N]->Name) != Wanted)
                continue;
            NameIndex = static_cast<int>(N) + 1;
            for (int R = 0; R < FNameDefs->ExternSheetCount(); ++R)
                if (FNameDefs->ExternSheet(R).SupBook == B) {
                    RefIndex = R;
                    return;
                }
            RefIndex = FNameDefs->AddExternSheet(static_cast<uint16_t>(B), 0xFFFE, false, 0xFFFE);
            return;
        }
    }
}

void TTabulon::FindQualifiedName(const std::string& SheetText, const std::string& Name, int& NameIndex,
                                 int& RefIndex)
{
    NameIndex = -1;
    RefIndex = -1;
    const bool Quoted = SheetText.size() > 2 && SheetText.front() == '\'' && SheetText.back() == '\'';
    const std::string Sheet = Lower(Quoted ? Unquote(SheetText) : SheetText);
    const std::string Wanted = Lower(Name);
    TNameDefs& D = *FNameDefs;
    // A name of one of this workbook's sheets.
    const std::vector<std::string>& Book = D.BookSheets;
    const int Sheets = Book.empty() ? FSheets->Count() : static_cast<int>(Book.size());
    for (int S = 0; S < Sheets; ++S) {
        if (Lower(Book.empty() ? (*FSheets)[S].GetName() : Book[static_cast<size_t>(S)]) != Sheet)
            continue;
        for (int N = 0; N < D.NameCount(); ++N)
            if (D.Name(N).SheetIndex == S + 1 && Lower(NameDisplayText(D.Name(N))) == Wanted) {
                NameIndex = N + 1;
                RefIndex = D.AddExternSheet(static_cast<uint16_t>(D.AddSupBook(OwnSupBookName, nullptr)), 0xFFFE,
                                            false, 0xFFFE);
                return;
            }
        return;
    }
    // An external name of another workbook, shown with its path.
    for (int B = 0; B < D.SupBookCount(); ++B) {
        const TSupBook& S = D.SupBook(B);
        // Another workbook, not this one's SUPBOOK or the add-ins' marker.
        if (S.Filename.size() <= 2 && (S.Filename.empty() || S.Filename[0] == '\x01'))
            continue;
        std::string Path;
        TNameDefs::DecodeFilePath(S.Filename, false, Path);
        if (Lower(Path) != Sheet)
            continue;
        for (size_t N = 0; N < S.ExternNames.size(); ++N)
            if ((S.ExternNames[N]->Options & ~1u) == 0 && Lower(S.ExternNames[N]->Name) == Wanted) {
                NameIndex = static_cast<int>(N) + 1;
                for (int R = 0; R < D.ExternSheetCount(); ++R)
                    if (D.ExternSheet(R).SupBook == B) {
                        RefIndex = R;
                        return;
                    }
                RefIndex = D.AddExternSheet(static_cast<uint16_t>(B), 0xFFFE, false, 0xFFFE);
                return;
            }
    }
}
