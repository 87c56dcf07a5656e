#pragma once
// Encrypted workbooks for tests: a small workbook whose records exercise what
// encryption must leave usable, encrypted as a writer of each scheme would.

#include "BiffBuilder.h"

#include "biff/BiffDecrypt.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

inline TBytes Hex(std::string_view Text)
{
    TBytes Bytes;
    for (size_t I = 0; I + 1 < Text.size(); I += 2)
        Bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(Text.substr(I, 2)), nullptr, 16)));
    return Bytes;
}

inline std::vector<uint8_t> Ascii(const char* Text)
{
    return std::vector<uint8_t>(Text, Text + std::strlen(Text));
}

// A FILEPASS body of XOR obfuscation with Password (BIFF8 layout).
inline TBytes XorFilePass(const char* Password)
{
    TBytes Body = {0, 0};
    PutU16(Body, XorPasswordKey(Ascii(Password)));
    PutU16(Body, XorPasswordVerifier(Ascii(Password)));
    return Body;
}

// A workbook whose globals and sheet hold what encryption must leave usable:
// records stored in the clear, a shared string split by a CONTINUE record,
// and a cell text longer than a 1024-byte block.
inline TBytes PlainWorkbook(const TBytes& FilePass)
{
    TBytes Sst;
    PutU32(Sst, 2);
    PutU32(Sst, 2);
    Sst.insert(Sst.end(), {5, 0, 0, 'a', 'l', 'p', 'h', 'a'});
    PutU16(Sst, 600);
    Sst.push_back(0);
    Sst.insert(Sst.end(), 300, 'b');
    TBytes Continue = {0};
    Continue.insert(Continue.end(), 300, 'c');
    TBytes LongLabel = {2, 0, 0, 0, 15, 0};
    PutU16(LongLabel, 1500);
    LongLabel.push_back(0);
    for (int I = 0; I < 1500; ++I)
        LongLabel.push_back(static_cast<uint8_t>('A' + I % 26));
    auto LabelSst = [](uint8_t Row, uint8_t Index) { return Rec(0x00FD, {Row, 0, 0, 0, 15, 0, Index, 0, 0, 0}); };
    return Cat({BOF8(0x0005), FilePass.empty() ? TBytes() : Rec(0x002F, FilePass), Rec(0x00E1, {0xB0, 0x04}),
                BoundSheet8("Sheet"), Rec(0x00FC, Sst), Rec(0x003C, Continue), EOFRec(), BOF8(0x0010),
                LabelSst(0, 0), LabelSst(1, 1), Rec(0x0204, LongLabel), EOFRec()});
}

// Encrypts the records after FILEPASS as a writer of the scheme would. RC4
// is its own inverse; XOR obfuscation turns each byte left by five and then
// XORs it, at the array index decryption uses.
inline TBytes Encrypt(TBytes Stream, const TBytes& FilePass, const char* Password)
{
    const TFilePass F = ReadFilePass(FilePass, xvExcel97);
    const auto Rc4 = F.Scheme == TFilePass::TScheme::Xor ? nullptr : OpenDecryptor(F, Password);
    const auto Array = XorArray(Ascii(Password));
    bool After = false;
    for (size_t Pos = 0; Pos + 4 <= Stream.size();) {
        const uint16_t Id = static_cast<uint16_t>(Stream[Pos] | Stream[Pos + 1] << 8);
        const size_t Length = static_cast<size_t>(Stream[Pos + 2] | Stream[Pos + 3] << 8);
        const size_t Body = Pos + 4;
        if (After && Rc4) {
            Rc4->DecryptRecord(Id, std::span<uint8_t>(Stream.data() + Body, Length), Body);
        } else if (After && Id != 0x0809 && Id != 0x00E1) {
            for (size_t I = Id == 0x0085 ? 4 : 0; I < Length; ++I) {
                const uint8_t B = Stream[Body + I];
                Stream[Body + I] = static_cast<uint8_t>(((B << 5) | (B >> 3)) ^ Array[(Body + I + Length) % 16]);
            }
        }
        After = After || Id == 0x002F;
        Pos = Body + Length;
    }
    return Stream;
}

// A compound document holding the workbook encrypted with XOR obfuscation.
inline TBytes XorEncryptedBook(const char* Password)
{
    const TBytes FilePass = XorFilePass(Password);
    return MakeCompound({{"Workbook", false, Encrypt(PlainWorkbook(FilePass), FilePass, Password), {}}});
}
