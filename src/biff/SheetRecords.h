#pragma once
// Row, column, merged-cell and sheet-setting records.

// What the handlers of this file keep between records while a file is read.
struct TSheetReadState {
    // Between USERSVIEWBEGIN and USERSVIEWEND: the records there hold the
    // page setup and window of a custom view, not of the sheet.
    bool InCustomView = false;

    // Called at the end of every substream (EOF).
    void EndSubstream() { InCustomView = false; }
};
