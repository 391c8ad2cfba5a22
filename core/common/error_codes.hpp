#pragma once

namespace vantrel {

// Every code of Vantrel's own failures, in one list so that no code means two
// things. A failure of the file system carries the system's errno value
// instead (2 for a missing file, 13 for no permission...), always below 1000.
// The thousands are blocks: a new failure takes the next free code of its
// block, and a new kind of failure a block of its own.
enum ErrorCode : int {
    // 10xx: primer files and the values given for them.
    kNoFileName = 1001,       // no file was ever chosen
    kTooManyPrimers = 1002,   // an index past the capacity
    kNoSequences = 1003,      // not one sequence record
    kSequenceTooLong = 1004,  // a sequence past 32767 characters
    kFileTooLarge = 1005,     // past kMaxPrimerFileBytes
    kNotText = 1006,          // NUL or other control bytes
    kNotRegularFile = 1007,   // a FIFO, a device or a socket
    kMissingColumn = 1021,    // a header without a name or sequence column, a row too short
    kBadField = 1022,         // a BED coordinate that is no number, an empty or foreign sequence
    kBadQuote = 1023,         // a quoted field without its closing quote, or text after it
    kNotATail = 1031,         // a tail holding something other than letters

    // 11xx: a screen's run.
    kConditionNotANumber = 1101,  // an input the run needs is not a number
    kGroupsMismatch = 1102,       // the pools handed to a run are not one per primer
    kOutOfMemory = 1103,          // memory ran out, on whichever thread
    kRunFailed = 1104,            // the window's worker ended by something else the core threw
    kNotAChoice = 1105,           // an input that is none of the values it takes
    kOutOfRange = 1106,           // a number outside what its input takes
    kOptionsConflict = 1107,      // inputs that do not go together, or one a command does not use
    kUnparsedCommand = 1108,      // a command line the parser refused: an unknown command or option

    // 12xx: shards and their merge.
    kBadShardSpec = 1201,         // --shard is not I/N with 1 <= I <= N
    kShardRecordMissing = 1211,   // no record beside a shard file, or one that cannot be read
    kShardMismatch = 1212,        // shards of different panels, settings, formats or N
    kShardSetIncomplete = 1213,   // a shard missing or given twice
    kShardTruncated = 1214,       // a shard file shorter (or longer) than its record says
    kShardMalformed = 1215,       // a shard file whose content does not fit its record
    kShardNotRegularFile = 1216,  // a shard file or record that is a folder, a FIFO or a device
    kShardChanged = 1217,         // a shard file or record unlike its checksum, or none
    kMergeOutputIsInput = 1218,   // the merge's output is one of its shard files or records

    // 13xx: printing and pictures.
    kPrintFailed = 1301,    // the printer (or the PDF file) could not be used
    kPictureFailed = 1302,  // the window's figure could not be drawn or encoded
    kEncodeFailed = 1303,   // the command line's PNG could not be encoded

    // 14xx: the split into pools.
    kPairScreenStopped = 1401,    // the pairs' screen stopped on request
    kPairScreenTooLarge = 1402,   // a panel past what the links can number
    kBadPoolCount = 1411,         // fewer than one pool
    kPoolsTooSmall = 1412,        // the amplicons do not fit under the size limit
    kOverlapsUnavoidable = 1413,  // more overlapping amplicons than pools, or kept together
    kKeptPoolsConflict = 1414,    // kept pools past the pool count, or split within an amplicon
    kNoValidSplit = 1415,         // the search found none in its time
    kAmpliconNameShared = 1416,   // two amplicons under one name, their primers put together

    // 15xx: the complete nearest-neighbour estimate.
    kDuplexTooLong = 1501,       // strands past the programme's length limits
    kBadDuplexCondition = 1502,  // a concentration or temperature out of range

    // 16xx: choosing among candidate primer pairs.
    kNoCandidates = 1601,      // a target without a single candidate
    kTargetRepeated = 1602,    // a target named by two records, or a tag twice in one record
    kNoCandidateFound = 1603,  // the search found no choice that keeps overlaps apart
};

}  // namespace vantrel
