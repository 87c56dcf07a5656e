#pragma once
// TXLSStream: the only place the reader touches the input file. It opens a
// plain BIFF2-4 file or the "Workbook"/"Book" stream of a compound document,
// reads the file into memory once, and serves every record read from there,
// so walking the records costs no system calls. A workbook stream whose
// sectors follow one another in the file is read where it lies; only a
// fragmented one is copied out. The reader walks the stream once, forwards,
// and gives back the memory of what lies behind it as it goes
// (ReleaseBefore), so a large file is not held whole beside the workbook it
// becomes.

#include "BiffDecrypt.h"
#include "CompoundFile.h"
#include "model/TabulonRecs.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Under AddressSanitizer the released bytes are poisoned record by record
// instead, so that a read of them anywhere is caught.
#if defined(__SANITIZE_ADDRESS__)
#define TABULON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABULON_ASAN 1
#endif
#endif
#ifndef TABULON_ASAN
#define TABULON_ASAN 0
#endif

// The 4-byte header before every record body: identifier, then body length,
// each a 16-bit little-endian word.
struct TBiffHeader {
    uint16_t RecId = 0;
    uint16_t RecLen = 0;
};

class TXLSStream {
public:
    TXLSStream() = default;
    ~TXLSStream() { Close(); }
    TXLSStream(const TXLSStream&) = delete;
    TXLSStream& operator=(const TXLSStream&) = delete;

    // Opens FileName and detects its version; the position is 0 afterwards.
    // Plain files: 09 00, 09 02, 09 04 at the start give BIFF2, 3, 4; a
    // BIFF5/8 BOF (09 08, as some tools write a bare workbook stream) gives
    // xvExcel97 when its version word is 0x0600, else xvExcel50; anything else
    // gives xvNone (the caller decides, from the first record, whether it is a
    // BIFF file at all). Compound documents: "Workbook" gives xvExcel97, else
    // "Book" xvExcel50 (names in any letter case), or xvExcel97 when the
    // "Book" stream starts with a BIFF8 BOF; neither throws "File is not a
    // Excel Workbook". When the chosen stream cannot be read the result is
    // xvNone with StreamError() saying why and nothing to read. Throws
    // Exception naming the file when it cannot be opened or read.
    TExcelVersion OpenRead(const std::string& FileName);
    // The same detection over bytes already in memory (fuzzing, tests).
    TExcelVersion OpenBytes(std::vector<uint8_t> Bytes);
    // A workbook stream already taken out of its compound document, read as
    // Version (xvExcel50 for "Book", xvExcel97 for "Workbook"); returns Version.
    TExcelVersion OpenWorkbookStream(std::vector<uint8_t> Bytes, TExcelVersion Version);

    // Reads the next header; returns the number of bytes read (4, or fewer at
    // the end of the stream, in which case Header is untouched).
    int ReadHeader(TBiffHeader& Header)
    {
        const size_t Left = Remaining();
        if (Left < 4) {
            FPos += Left;
            return static_cast<int>(Left);
        }
        const uint8_t* P = FData.data() + FPos;
        Header.RecId = static_cast<uint16_t>(P[0] | (P[1] << 8));
        Header.RecLen = static_cast<uint16_t>(P[2] | (P[3] << 8));
        FPos += 4;
        return 4;
    }
    // The next record: false at the end of the stream (fewer than 4 bytes
    // left), otherwise its header and a view of its body, valid until Close,
    // the next OpenRead or a ReleaseBefore past it. A body that runs past the
    // end of the stream throws Exception naming the record.
    bool NextRecord(TBiffHeader& Header, std::span<const uint8_t>& Body)
    {
        const size_t Left = Remaining();
        if (Left < 4)
            return false;
        const uint8_t* P = FData.data() + FPos;
        Header.RecId = static_cast<uint16_t>(P[0] | (P[1] << 8));
        Header.RecLen = static_cast<uint16_t>(P[2] | (P[3] << 8));
        if (Header.RecLen > Left - 4)
            ThrowPastEnd(Header.RecId, Header.RecLen, Left - 4);
        Body = std::span<const uint8_t>(P + 4, Header.RecLen);
        FPos += 4 + size_t(Header.RecLen);
        if (FDecryptor) [[unlikely]]
            DecryptBody(Header.RecId, FPos - Header.RecLen, Header.RecLen);
        return true;
    }
    // From the position on, NextRecord decrypts every record body it
    // delivers (each once, also when a record is read again after a seek
    // back). Read and ReadSpan give the bytes as stored.
    void StartDecryption(std::unique_ptr<TBiffDecryptor> Decryptor);
    bool IsDecrypting() const { return FDecryptor != nullptr; }
    // The next record's header without moving; false when fewer than 4
    // bytes are left.
    bool PeekHeader(TBiffHeader& Header) const
    {
        if (Remaining() < 4)
            return false;
        const uint8_t* P = FData.data() + FPos;
        Header.RecId = static_cast<uint16_t>(P[0] | (P[1] << 8));
        Header.RecLen = static_cast<uint16_t>(P[2] | (P[3] << 8));
        return true;
    }
    // The message for a record whose body runs past the end of the stream.
    [[noreturn]] static void ThrowPastEnd(uint16_t Id, uint16_t Length, size_t Left);
    // Copies up to Count bytes; returns how many were copied.
    int Read(void* Buffer, int Count);
    // Up to Count bytes at the position, without copying; the position moves
    // past them. The span stays valid as NextRecord's bodies do.
    std::span<const uint8_t> ReadSpan(size_t Count)
    {
        const size_t Got = Count < Remaining() ? Count : Remaining();
        const std::span<const uint8_t> Result(FData.data() + (FPos < FData.size() ? FPos : FData.size()), Got);
        FPos += Got;
        return Result;
    }
    // The bytes before Pos will not be read again: their memory may go back
    // to the system (in steps of two megabytes, whole huge pages only). Spans of
    // them handed out earlier must not be used afterwards; seeking back
    // there throws.
    void ReleaseBefore(size_t Pos)
    {
        if (Pos > FReleasedTo + ReleaseStep)
            Release(Pos);
    }
    // Origin 0 = from the start, 1 = from the position, 2 = from the end.
    // Positions past the end are allowed (reads there return nothing); a
    // position before the start, or before what was released, throws.
    // Returns the new position.
    int64_t Seek(int32_t Offset, uint16_t Origin);
    int64_t Position() const { return static_cast<int64_t>(FPos); }
    size_t Remaining() const { return FPos < FData.size() ? FData.size() - FPos : 0; }

    void Close();
    bool IsOpen() const { return FOpen; }
    // True when the file is a compound document.
    bool IsCompound() const { return FCompound; }
    // Why the workbook stream of a compound document could not be read; empty
    // when it was read.
    const std::string& StreamError() const { return FStreamError; }
    // The name of the stream being read ("Workbook" or "Book", as the file
    // spells it); empty for plain files.
    const std::string& StreamName() const { return FStreamName; }
    // The first bytes of the file as opened, for telling other formats apart.
    std::span<const uint8_t> Data() const { return FData; }

    // Size in bytes of the workbook stream or plain file.
    int32_t StreamSize = 0;
    // When true, every sub-storage of a compound document's root is copied
    // into ExtraObjects while the file is opened.
    bool PreserveMacros = true;
    std::vector<TStorageCopy>* ExtraObjects = nullptr;

private:
    TExcelVersion DetectPlain();
    void DecryptBody(uint16_t Id, size_t BodyPos, size_t Length);
    // Takes Bytes as the buffer and all of it as the stream.
    void Hold(std::vector<uint8_t> Bytes);
    TExcelVersion OpenCompound(TCompoundFile& File);
    void Release(size_t Pos);
#if TABULON_ASAN
    static constexpr size_t ReleaseStep = 0;
#else
    static constexpr size_t ReleaseStep = size_t(2) << 20;
#endif

    // The bytes read: the whole file, or a copy of a fragmented stream.
    std::vector<uint8_t> FBuffer;
    // The stream inside FBuffer.
    std::span<uint8_t> FData;
    size_t FPos = 0;
    bool FOpen = false;
    bool FCompound = false;
    std::string FStreamError;
    std::string FStreamName;
    std::unique_ptr<TBiffDecryptor> FDecryptor;
    // Bytes before this position are decrypted (or stored in the clear).
    size_t FDecryptedTo = 0;
    // Bytes before this position were given back (ReleaseBefore).
    size_t FReleasedTo = 0;
    // The memory below this address went back to the system.
    uintptr_t FFreedTo = 0;
};
