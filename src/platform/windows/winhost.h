// What the Windows twins of the platform share: host paths as UTF-8 text and the wide names
// of the Windows API, the DOS form of a host path, a file's date as a copy's date slot holds
// it, and the words of a Win32 failure. Only the platform's windows/ files include this.
#pragma once

#include <windows.h>

#include <string>

#include "platform/text.h"

namespace zelo {

std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);
std::string utf8Of(const wchar_t* wide, size_t count);

// A directory or file path as Windows gives it (GetCurrentDirectoryW, GetModuleFileNameW).
std::string currentDirectoryPath();
std::string moduleFilePath();

// The DOS form of a host path with its drive: "C:\\USERS\\ANNA\\ZELO.EXE".
Text dosFullPathOf(const std::string& host);

// The message of a failed Win32 call's error (GetLastError), in the DOS program's words.
const char* messageOfWin32(DWORD error);
// The host's own words for it, without the line end and the full stop ("Access is denied"),
// for the plain program's messages about the file it was given.
std::string systemMessage(DWORD error);

// "MM/DD/YY HH:MM" in local time, as the binder writes a copy's date slot.
Text dateText(const FILETIME& when);
Text dateNow();

}  // namespace zelo
