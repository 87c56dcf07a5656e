// FILEPASS records and the decrypting record stream. The first byte says
// what the rest is:
//   0: a BIFF8 FILEPASS body, read and tried with the default password and
//      with one other;
//   1: the same as a BIFF5 body;
//   2, 3, 4: the records of a workbook stream after a FILEPASS of a real
//      workbook (XOR obfuscation, RC4, RC4 CryptoAPI) whose password is
//      given. For the RC4 schemes the bytes are encrypted first, so the
//      reader sees them as they are; XOR obfuscation decrypts them as they
//      come.
// Damage must end in our Exception, nothing else.

#include "biff/BiffDecrypt.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <cstdint>
#include <span>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Hex(const char* Text)
{
    TBytes Bytes;
    auto Nibble = [](char C) { return C <= '9' ? C - '0' : C - 'a' + 10; };
    for (; Text[0] && Text[1]; Text += 2)
        Bytes.push_back(static_cast<uint8_t>(Nibble(Text[0]) << 4 | Nibble(Text[1])));
    return Bytes;
}

// FILEPASS bodies of real workbooks; "password" opens each.
const char* const FilePasses[] = {
    "0000" "7a14" "af83",
    "01000100010068a75dab8dff01c4fa376368e65efc5fdaa7a36e2421fba36ab4ec92fa2aa09af7896935e1c3adb71628edb7543c09fa",
    "0100040002000c0000007e0000000c000000000000000168000004800000800000000100000000000000000000004d0069006300"
    "72006f0073006f0066007400200045006e00680061006e006300650064002000430072007900700074006f00670072006100700068"
    "00690063002000500072006f00760069006400650072002000760031002e0030000000100000001b7d5cfde436d3a937f998586e9c"
    "c68ce50523c34072c46f4c7292fbed459097140000000acc94dc0349f4cfaf1b2bbe179c621a0d4a4881",
};

void PutRecord(TBytes& Stream, uint16_t Id, const TBytes& Body)
{
    Stream.insert(Stream.end(), {static_cast<uint8_t>(Id), static_cast<uint8_t>(Id >> 8),
                                 static_cast<uint8_t>(Body.size()), static_cast<uint8_t>(Body.size() >> 8)});
    Stream.insert(Stream.end(), Body.begin(), Body.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const uint8_t Mode = Data[0];
    const std::span<const uint8_t> Rest(Data + 1, Size - 1);
    try {
        if (Mode <= 1) {
            const TFilePass FilePass = ReadFilePass(Rest, Mode == 0 ? xvExcel97 : xvExcel50);
            OpenDecryptor(FilePass, DefaultPassword);
            OpenDecryptor(FilePass, "password");
            return 0;
        }
        if (Mode > 4)
            return 0;
        const TBytes FilePass = Hex(FilePasses[Mode - 2]);
        TBytes Stream;
        PutRecord(Stream, 0x0809, {0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 0x06, 0, 0, 0});
        PutRecord(Stream, 0x002F, FilePass);
        const size_t Start = Stream.size();
        Stream.insert(Stream.end(), Rest.begin(), Rest.end());
        if (Mode != 2) {
            const auto Cipher = OpenDecryptor(ReadFilePass(FilePass, xvExcel97), "password");
            for (size_t Pos = Start; Pos + 4 <= Stream.size();) {
                const uint16_t Id = static_cast<uint16_t>(Stream[Pos] | Stream[Pos + 1] << 8);
                const size_t Length = static_cast<size_t>(Stream[Pos + 2] | Stream[Pos + 3] << 8);
                if (Length > Stream.size() - Pos - 4)
                    break;
                Cipher->DecryptRecord(Id, std::span<uint8_t>(Stream.data() + Pos + 4, Length), Pos + 4);
                Pos += 4 + Length;
            }
        }
        TTabulon XLS;
        XLS.PreserveMacros = false;
        XLS.Password = "password";
        XLS.ReadWorkbookStream(std::move(Stream), xvExcel97);
    } catch (const Exception&) {
    }
    return 0;
}
