#pragma once

#include "foundation/qt/settings_store.h"

#include <QString>

#include <array>

namespace tessel {

// A well-known folder, named by the number the old shell gave it.
struct TSpecialFolder {
  const char* Name;
  int Kind;
};

// In the order collapsing tries them: the first folder that contains a path
// names it. Rows 12 and 16 are the same folder under two names.
inline constexpr std::array<TSpecialFolder, 16> SpecialFolders{{
    {"SYSTEM", 37},
    {"WINDOWS", 36},
    {"ADMINTOOLS", 48},
    {"COMMON_ADMINTOOLS", 47},
    {"APPDATA", 26},
    {"COMMON_APPDATA", 35},
    {"COMMON_DOCUMENTS", 46},
    {"COOKIES", 33},
    {"HISTORY", 34},
    {"INTERNET_CACHE", 32},
    {"LOCAL_APPDATA", 28},
    {"MYPICTURES", 39},
    {"PERSONAL", 5},
    {"PROGRAM_FILES", 38},
    {"PROGRAM_FILES_COMMON", 43},
    {"PICTURES", 39},
}};

// This system's folder for a kind, with a trailing "/"; empty for a kind this
// system has no counterpart of. Asked once per kind and then kept.
QString SpecialFolderPath(int kind);
// Forgets the kept folders (after the environment that names them changed).
void ClearSpecialFolderCache();

// Folder as stored: its absolute path with a trailing "/", a leading part that
// is a special folder written as "%NAME%".
QString CollapseFolder(const QString& folder);
// The way back: "%NAME%" at the start, then $(VAR) and %VAR% anywhere; an
// existing folder comes back absolute with a trailing "/".
QString ExpandFolder(const QString& text);
// Replaces $(NAME) and %NAME% by special folders and environment variables
// (names without regard to case). A value is never expanded inside itself, so
// variables that refer to each other end after one round.
QString ExpandVariables(const QString& text);

// A folder setting that exists: the stored folder or its nearest existing
// ancestor; Default (walked up to an existing folder, or the program folder)
// when nothing usable is stored.
QString ReadFolder(const TSettingsStore& store, const QString& section, const QString& ident, const QString& def);
void WriteFolder(TSettingsStore& store, const QString& section, const QString& ident, const QString& folder,
                 TSave save = TSave::Now);

}  // namespace tessel
