#pragma once
// TXLSReader: reads one workbook file into the component. It walks every
// record of the workbook stream once, in file order, keeps track of the
// substream it is in (TReadState) and hands each record to the handler that
// the dispatch rows (RecordHandlers.h) name for its identifier.
//
// Handlers live in their subject's file as functions over a TReadContext;
// this file keeps only the loop, the first BOF and the dispatch index.

#include "ReadContext.h"
#include "XLSStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TTabulon;

class TXLSReader {
public:
    explicit TXLSReader(TTabulon& Owner);
    ~TXLSReader();
    TXLSReader(const TXLSReader&) = delete;
    TXLSReader& operator=(const TXLSReader&) = delete;

    // Reads the file named by the owner's Filename into the owner, which has
    // been cleared. Throws Exception on failure; failures inside the record
    // loop read "Error on reading record # N" CR message. What was read before
    // a failure stays in the model; the stream is closed on every path.
    void Read();
    // The same over a file's bytes already in memory (fuzzing, tests).
    void ReadBytes(std::vector<uint8_t> Bytes);
    // A bare workbook stream (no compound document around it) read as Version.
    void ReadWorkbookStream(std::vector<uint8_t> Bytes, TExcelVersion Version);

    // Stream positions after each of the last five dispatched records, newest
    // first. While a handler runs, [0] is the start of the current record's
    // header and [1] the start of the previous one's.
    std::array<int32_t, 5> RecPositions() const;

private:
    template <typename TOpen> void Run(TOpen&& Open);
    void ReadFirstBOF();
    void Progress(int Value);

    TTabulon& FOwner;
    TXLSStream FStream;
    std::unique_ptr<TReadContext> FContext;
    // The positions as a ring: FRecNewest counts the records dispatched and,
    // modulo the ring's size, indexes the newest one. The size is a power of
    // two, so counting back wraps right also before the fifth record.
    std::array<int32_t, 8> FRecRing{};
    size_t FRecNewest = 0;
};
