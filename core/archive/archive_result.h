// The outcome of one operation of the archive item layer (ArchiveReader, ArchiveWriter).
#pragma once

namespace kestrum::core {

enum class [[nodiscard]] ArchiveResult{
    Ok,
    NameConverted,    // added, but the name needed "_" for characters the OEM code page lacks after its first "/"
    NameTooLong,      // the OEM form of the name does not fit in 259 bytes
    CannotCreate,     // an output file or the archive cannot be made, or a source cannot be opened
    WriteFailed,      // writing the archive or an extracted file failed
    ReadFailed,       // reading a source file or the archive failed
    Corrupt,          // the archive or an entry's header is not readable as ZIP
    DataEnded,        // an entry's data failed to inflate, ended early or did not match its CRC
    PasswordRequired, // an encrypted entry
    BadArgument,      // no archive open, an index out of range, an empty name
    NotReady,         // an archive opened or created twice
    AlreadyFailed,    // a writer after an earlier failure that left the archive unusable
    AlreadyClosed,    // an operation after Close
};

} // namespace kestrum::core
