#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <stdexcept>

namespace tessel {

// A stored value exists but is not a plain text (a list, a variant blob).
class ESettingsReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-user settings of the program: sections are QSettings groups, idents
// are keys, every value is a text. Section and ident names are matched without
// regard to letter case, so a hand-edited "config" still finds "CONFIG".
class TSettingsStore {
public:
    // The store of this program: organisation "Tidewell", application
    // ProgramName() (foundation/program_folder.h); the file is
    // ~/.config/Tidewell/<program>.conf.
    TSettingsStore();
    // A store kept in the given INI file (tests, tools).
    explicit TSettingsStore(const QString& fileName);
    ~TSettingsStore();
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    // The value when it exists, otherwise Default. Throws ESettingsReadError
    // for a value that is not a text.
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;

    // Writes pending changes to disk (atomically: the file is replaced, never
    // rewritten in place); false when the file could not be written.
    bool Flush();
    QString FileName() const;
    // True when the file on disk could not be parsed and the store started empty.
    bool StartedFromDamagedFile() const { return vDamaged; }

private:
    void CheckStatus();
    QString FindSection(const QString& section) const;
    QString FindKey(const QString& group, const QString& ident) const;

    std::unique_ptr<QSettings> Settings;
    bool vDamaged = false;
};

// The one store every part of the program shares, created on first use.
TSettingsStore& SettingsStore();

}  // namespace tessel
