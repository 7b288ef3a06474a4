// The fatal error report's host operations on Windows: lines end in CR LF.
#include "platform/fatalhost.h"

#include <windows.h>

namespace zelo {

void writeErrorLines(const std::string& lines, bool lineEndFirst) {
    const std::string bytes = (lineEndFirst ? "\r\n" : "") + lines + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

void pauseBeforeReportKey() { Sleep(300); }

[[noreturn]] void endProcessNow(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace zelo
