#pragma once
// Settings of the whole process that the application makes once at start,
// before threads of its own run.

namespace km {

// The toolkit sets the C library's locale from the environment when it
// starts. Libraries that write numbers into files with printf (the
// spreadsheet writer) would then write decimal commas under a German
// locale; numbers shown to the user go through our own locale-free
// helpers, so the numeric category stays "C". Call it after the toolkit
// has started.
void KeepNumericLocaleC();

// A write beyond the file-size limit (RLIMIT_FSIZE) then fails with EFBIG,
// as on a full disk, where the signal's default would end the process.
void IgnoreFileSizeSignal();

}  // namespace km
