// What profile and macro exchange files have in common: results, limits, names and the event items.
#pragma once

#include <string>
#include <vector>

#include "store/ProfileRecords.h"

class MarkupDocument;

// What an import or export found. It stays a kind rather than a ServiceOutcome: which message box
// tells it depends on the page that asked, so keys/ExchangeOutcome.h turns it into one there.
enum class ExchangeStatus {
    Done,
    NothingSelected,    // export without a selected profile or macro: the window shows its message
    FileMissing,        // import: no file at the path
    NotAnExchangeFile,  // import: the file does not load or has the wrong root element
    TooLarge,           // import: the file is beyond the limits below; nothing was imported
    WriteFailed,        // export: the file could not be written
    DatabaseFailed,     // import: a database write failed; everything it wrote was undone
    TooManyAssignments, // import: a layer would hold more counted assignments than the keyboard takes
    InvalidPrograms,    // import: the profile's list of programs is not one this program writes
};

// Why, in words, for the command line and the log; empty for Done.
const char* ExchangeStatusReason(ExchangeStatus status);

// Files come from other people: these bound what an import reads and writes.
inline constexpr long kMaxExchangeFileBytes = 8L * 1024 * 1024;
inline constexpr int kMaxImportKeyItems = 1024;
inline constexpr int kMaxImportMacros = 256;
inline constexpr int kMaxImportEvents = 50000; // in all macros of one file

// The macro editor's ranges; imported settings and pauses are kept inside them.
inline constexpr int kMaxMacroPlayTimes = 99;
inline constexpr int kMaxMacroPauseMs = 31000;
inline constexpr int kMinDelayType = 1;
inline constexpr int kMaxDelayType = 3;

// Reads "times", "type" and "delaytime" of the current element, each kept inside the editor's range.
void ReadMacroSettings(const MarkupDocument& doc, MacroRecord& macro);

// The new profile's or macro's name: the file name up to its first ".". A name that would come out
// empty (no "." at all, or a leading one) is the whole file name instead.
std::string NameFromFileName(const std::string& path);

// Loads an import file into `doc` and enters its root element `root`: FileMissing, TooLarge (by the file's
// size, before anything is read), NotAnExchangeFile (does not load, or another root) or Done.
ExchangeStatus OpenImportFile(MarkupDocument& doc, const std::string& path, const std::string& root);

// A new document holding only the UTF-8 declaration.
void StartExchangeDocument(MarkupDocument& doc);

// The mode an export gets: a replaced file keeps its own, a new one what the umask gives.
unsigned ExportFileMode(const std::string& path);

// Writes the document to `path`, replacing any file there in one step.
ExchangeStatus SaveExchangeDocument(const MarkupDocument& doc, const std::string& path);

// `text` without the characters XML 1.0 does not allow (controls other than tab, line feed and carriage
// return; U+FFFE, U+FFFF, surrogates); `dropped` counts what was left out.
std::string XmlText(const std::string& text, int& dropped);

// Sets a text attribute of the current element through XmlText; what was left out is logged.
void SetTextAttribute(MarkupDocument& doc, const char* name, const std::string& text);

// Adds one "item" per event ("desc", "type", "value", "delay_time") under the current parent.
void AddEventItems(MarkupDocument& doc, const std::vector<MacroEventRecord>& events);

// Reads the "item" children of the current parent as events of `macroId`, numbered 0, 1, 2, ..., pauses
// kept to 0..31000 ms. Stops after `limit` items and sets `overLimit` when there were more.
std::vector<MacroEventRecord> ReadEventItems(MarkupDocument& doc, int macroId, int limit, bool& overLimit);

// Counts the elements named `name` among the children of the current parent; the cursor is kept.
int CountChildren(MarkupDocument& doc, const std::string& name);

int AttributeInt(const MarkupDocument& doc, const char* name);
