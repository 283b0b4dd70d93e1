#include "foundation/qt/settings_store.h"

#include "foundation/program_folder.h"
#include "foundation/qt/debug_out.h"

#include <QFile>

namespace tessel {

namespace {

QString FindIgnoringCase(const QStringList& names, const QString& name)
{
    if (names.contains(name))
        return name;
    for (const QString& candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return {};
}

}  // namespace

TSettingsStore::TSettingsStore()
    : Settings(std::make_unique<QSettings>(QStringLiteral("Tidewell"), QString::fromStdString(ProgramName())))
{
    CheckStatus();
}

TSettingsStore::TSettingsStore(const QString& fileName)
    : Settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
    CheckStatus();
}

TSettingsStore::~TSettingsStore() = default;

// QSettings parses lazily and only then reports a format error, so force the
// read here. A damaged file must not keep the program from starting: keep a
// copy of it for the user and go on with an empty store.
void TSettingsStore::CheckStatus()
{
    Settings->childGroups();
    if (Settings->status() != QSettings::FormatError)
        return;
    vDamaged = true;
    const QString name = Settings->fileName();
    const QString copy = name + QStringLiteral(".damaged");
    QFile::remove(copy);
    const bool kept = QFile::copy(name, copy);
    // Write the empty store at once and start a fresh QSettings: a QSettings
    // keeps its first error for good, so Flush could never report success.
    Settings->clear();
    Settings->sync();
    Settings = std::make_unique<QSettings>(name, QSettings::IniFormat);
    DebugOut(QStringLiteral("Settings file \"%1\" is damaged; starting with defaults%2")
                 .arg(name, kept ? QStringLiteral(" (damaged file kept as \"%1\")").arg(copy) : QString()));
}

QString TSettingsStore::FindSection(const QString& section) const
{
    return FindIgnoringCase(Settings->childGroups(), section);
}

QString TSettingsStore::FindKey(const QString& group, const QString& ident) const
{
    Settings->beginGroup(group);
    const QString key = FindIgnoringCase(Settings->childKeys(), ident);
    Settings->endGroup();
    return key;
}

bool TSettingsStore::SectionExists(const QString& section) const
{
    return !section.isEmpty() && !FindSection(section).isEmpty();
}

bool TSettingsStore::ValueExists(const QString& section, const QString& ident) const
{
    const QString group = section.isEmpty() ? QString() : FindSection(section);
    return !group.isEmpty() && !FindKey(group, ident).isEmpty();
}

// The value when it exists, the default otherwise; this is what the rules for
// a missing section, a missing value and an empty default all come to.
QString TSettingsStore::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const QString group = section.isEmpty() ? QString() : FindSection(section);
    if (group.isEmpty())
        return def;
    const QString key = FindKey(group, ident);
    if (key.isEmpty())
        return def;
    const QVariant value = Settings->value(group + QLatin1Char('/') + key);
    // Texts written by WriteString always come back as QString; a list
    // ("a, b" typed by hand), a byte array or a variant blob is another type.
    if (value.typeId() != QMetaType::QString)
        throw ESettingsReadError(QStringLiteral("Invalid data type for \"%1\" in section \"%2\"")
                                     .arg(key, group)
                                     .toStdString());
    return value.toString();
}

void TSettingsStore::WriteString(const QString& section, const QString& ident, const QString& value)
{
    QString group = FindSection(section);
    if (group.isEmpty())
        group = section;
    QString key = FindKey(group, ident);
    if (key.isEmpty())
        key = ident;
    Settings->setValue(group + QLatin1Char('/') + key, value);
}

bool TSettingsStore::Flush()
{
    Settings->sync();
    return Settings->status() == QSettings::NoError;
}

QString TSettingsStore::FileName() const
{
    return Settings->fileName();
}

TSettingsStore& SettingsStore()
{
    static TSettingsStore store;
    return store;
}

}  // namespace tessel
